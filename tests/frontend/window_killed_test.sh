#!/usr/bin/env bash
# The window ended from outside, its X connection closed (`xdotool windowkill`) or the window
# destroyed under it (`xdotool windowclose`): the game still writes the log and the state it
# reached over the old files, and leaves no empty file and no temporary file behind.
#
#   window_killed_test.sh RAILFLOW
set -euo pipefail
# shellcheck source=SCRIPTDIR/window_test_lib.sh
. "$(dirname "$0")/window_test_lib.sh"

game=${1:?usage: window_killed_test.sh RAILFLOW}
make_work_folder

cat >"$work/session.sh" <<'SESSION'
#!/usr/bin/env bash
set -euo pipefail
work=$1 game=$2 end=$3
"$game" --seed 3 --data-dir "$work/data" --state "$work/state.json" --log "$work/log.txt" \
  2>"$work/stderr.txt" &
pid=$!
window=$(timeout 30 xdotool search --sync --name '^Railflow$' | head -n 1)
sleep 1  # a few frames played
xdotool "$end" "$window"
status=0
wait "$pid" || status=$?
echo "$status" >"$work/status.txt"
SESSION
chmod +x "$work/session.sh"

fail() {
  echo "window_killed: $1" >&2
  cat "$work/stderr.txt" >&2 || true
  exit 1
}

for end in windowkill windowclose; do
  echo '{"an":"earlier state"}' >"$work/state.json"
  echo 'the log of an earlier run' >"$work/log.txt"
  on_screen 720 1280 "$work/session.sh" "$work" "$game" "$end"
  [ "$(cat "$work/status.txt")" != 0 ] || fail "$end: the game ended as if closed normally"
  head -c 10 "$work/state.json" | grep -q '^{"frame":' ||
    fail "$end: state.json: $(head -c 200 "$work/state.json")"
  tail -c 2 "$work/state.json" | grep -q '}' || fail "$end: state.json is cut short"
  head -n 1 "$work/log.txt" | grep -q '^Seed 3$' || fail "$end: log.txt: $(head -n 2 "$work/log.txt")"
  leftover=$(find "$work" -maxdepth 1 -name '.*' ! -name . | head -n 1)
  [ -z "$leftover" ] || fail "$end: a temporary file is left: $leftover"
done
echo "window_killed: the state and the log of the ended window were written"

#!/usr/bin/env bash
# The window killed from outside (its X connection closed, as `xdotool windowkill` does): the game
# still writes the log and the state it reached over the old files, and leaves no empty file and
# no temporary file behind.
#
#   window_killed_test.sh RAILFLOW
set -euo pipefail

game=${1:?usage: window_killed_test.sh RAILFLOW}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo '{"an":"earlier state"}' >"$work/state.json"
echo 'the log of an earlier run' >"$work/log.txt"

cat >"$work/session.sh" <<'SESSION'
#!/usr/bin/env bash
set -euo pipefail
work=$1 game=$2
"$game" --seed 3 --data-dir "$work/data" --state "$work/state.json" --log "$work/log.txt" \
  2>"$work/stderr.txt" &
pid=$!
window=$(timeout 30 xdotool search --sync --name '^Railflow$' | head -n 1)
sleep 1  # a few frames played
xdotool windowkill "$window"
status=0
wait "$pid" || status=$?
echo "$status" >"$work/status.txt"
SESSION
chmod +x "$work/session.sh"
xvfb-run -a -s "-screen 0 720x1280x24" "$work/session.sh" "$work" "$game"

fail() {
  echo "window_killed: $1" >&2
  cat "$work/stderr.txt" >&2 || true
  exit 1
}
[ "$(cat "$work/status.txt")" != 0 ] || fail "the game ended as if closed normally"
head -c 10 "$work/state.json" | grep -q '^{"frame":' || fail "state.json: $(head -c 200 "$work/state.json")"
tail -c 2 "$work/state.json" | grep -q '}' || fail "state.json is cut short"
head -n 1 "$work/log.txt" | grep -q '^Seed 3$' || fail "log.txt: $(head -n 2 "$work/log.txt")"
leftover=$(find "$work" -maxdepth 1 -name '.*' ! -name . | head -n 1)
[ -z "$leftover" ] || fail "a temporary file is left: $leftover"
echo "window_killed: the state and the log of the killed window were written"

#!/usr/bin/env bash
# Every on-screen button blips: the game under a virtual X server with SDL's disk audio driver
# and nothing else to hear (no finger, no player: the drill waits, no coin is taken). The mouse
# opens the menu and closes it again; the recording must hold the button's blip (a 660 Hz tone)
# for each of the two clicks, and nowhere before the first.
#
#   window_button_sound_test.sh RAILFLOW RAILFLOW_HUD_PROBE
set -euo pipefail
# shellcheck source=SCRIPTDIR/window_test_lib.sh
. "$(dirname "$0")/window_test_lib.sh"

game=${1:?usage: window_button_sound_test.sh RAILFLOW RAILFLOW_HUD_PROBE}
probe=${2:?usage: window_button_sound_test.sh RAILFLOW RAILFLOW_HUD_PROBE}
require_tools window_button_sound xvfb-run xdotool python3
make_work_folder
width=720
height=1280
"$probe" 7 "$width" "$height" 0 3 >"$work/probe.txt"
read -r menu_x menu_y < <(awk '$1 == "menu_button" { print $2, $3 }' "$work/probe.txt")
read -r close_x close_y < <(awk '$1 == "menu_close" { print $2, $3 }' "$work/probe.txt")

cat >"$work/session.sh" <<'SESSION'
#!/usr/bin/env bash
set -euo pipefail
work=$1 game=$2 menu_x=$3 menu_y=$4 close_x=$5 close_y=$6
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.raw" \
  "$game" --seed 7 --data-dir "$work/data" 2>"$work/stderr.txt" &
pid=$!
window=$(timeout 30 xdotool search --sync --name '^Railflow$' | head -n 1)
sleep 2
xdotool mousemove --window "$window" "$menu_x" "$menu_y" click 1
sleep 1
xdotool mousemove --window "$window" "$close_x" "$close_y" click 1
sleep 1
xdotool key --window "$window" Escape
wait "$pid"
SESSION
chmod +x "$work/session.sh"
on_screen "$width" "$height" \
  "$work/session.sh" "$work" "$game" "$menu_x" "$menu_y" "$close_x" "$close_y" || {
  cat "$work/stderr.txt" >&2
  exit 1
}

python3 - "$work/sound.raw" <<'CHECK'
import sys
from screen_checks import AUDIO_RATE as rate, left_channel, tone

left = left_channel(sys.argv[1])

window = rate // 50  # 20 ms: the blip lasts 50
blips, last = [], -1.0
for start in range(0, len(left) - window, window // 2):
    if tone(left[start:start + window], 660.0) > 200.0:
        at = start / rate
        if at - last > 0.3:
            blips.append(at)
        last = at
loudest = max((abs(x) for x in left), default=0)
print("window_button_sound: %.1f s recorded, blips at %s, peak %d"
      % (len(left) / rate, ["%.2f" % t for t in blips], loudest))
failures = []
if len(left) < rate * 3:
    failures.append("only %.1f s of sound" % (len(left) / rate))
if len(blips) != 2:
    failures.append("%d button blips heard for 2 clicks" % len(blips))
elif blips[1] - blips[0] < 0.5:
    failures.append("the blips are %.2f s apart, the clicks a second" % (blips[1] - blips[0]))
elif blips[0] < 1.0:
    failures.append("a blip %.2f s into the run, before the first click" % blips[0])
if failures:
    print("window_button_sound: FAILED\n  " + "\n  ".join(failures), file=sys.stderr)
    sys.exit(1)
CHECK

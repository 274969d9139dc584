#!/usr/bin/env bash
# Large boards in the window on a phone-sized screen, played by the built-in player's finger
# through the camera that follows the play: a 31 x 31 level is won, and on a 101 x 101 board
# the path is drawn far into the maze while the view shows a part of it at fingertip-sized
# cells. (The drill's drive through a 101 x 101 maze takes minutes of play; the headless tests
# play that level to its win.) A 301 x 301 board's mini-map alone needs more vertices than 16-bit
# indices reach: a few frames of it must draw.
#
#   window_follow_test.sh RAILFLOW
set -euo pipefail
# shellcheck source=SCRIPTDIR/window_test_lib.sh
. "$(dirname "$0")/window_test_lib.sh"

game=${1:?usage: window_follow_test.sh RAILFLOW}
make_work_folder

play() {  # SIDE FRAMES
  showing_errors "$work/stderr$1.txt" on_screen 1280 1400 "$game" --seed 11 --rows "$1" \
    --cols "$1" --autoplay --screen 390x844 --frames "$2" --data-dir "$work/data$1" \
    --state "$work/state$1.json"
}
play 31 3000
play 101 900
showing_errors "$work/stderr301.txt" on_screen 1280 1400 "$game" --seed 1 --rows 301 --cols 301 \
  --autoplay --screen 720x1280 --frames 20 --data-dir "$work/data301" --state "$work/state301.json"

python3 - "$work/state31.json" "$work/state101.json" "$work/state301.json" <<'CHECK'
import json, sys

failures = []
for path, side, won in ((sys.argv[1], 31, True), (sys.argv[2], 101, False)):
    state = json.load(open(path))
    view = state["view"]
    if won and state["levels_won"] < 1:
        failures.append("%d x %d: no level won" % (side, side))
    if won and state["levels_lost"] != 0:
        failures.append("%d x %d: a level was lost" % (side, side))
    if not won and len(state["chain"]) < 30:
        failures.append("%d x %d: only %d chain entries drawn" % (side, side, len(state["chain"])))
    if view["cell_px"] < 44:
        failures.append("%d x %d: cells of %.1f CSS px" % (side, side, view["cell_px"]))
    if view["rows"][1] - view["rows"][0] + 1 >= side:
        failures.append("%d x %d: the view shows every row" % (side, side))
big = json.load(open(sys.argv[3]))
if big["frame"] != 20 or big["maze"]["rows"] != 301:
    failures.append("301 x 301: the window stopped at frame %d" % big["frame"])
for failure in failures:
    print(failure, file=sys.stderr)
sys.exit(1 if failures else 0)
CHECK

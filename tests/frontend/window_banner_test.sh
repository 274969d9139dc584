#!/usr/bin/env bash
# A lost level explains itself in the window: the game under a virtual X server plays a script
# whose path around the blocks of seed 1's first maze comes back onto cell (1, 3). During the
# level's 4-second wait the screenshot must show the red loss banner in the row under the level
# text and the board's mark (a vermilion frame with a white cross) on that cell.
#
#   window_banner_test.sh RAILFLOW RAILFLOW_HUD_PROBE
set -euo pipefail
# shellcheck source=SCRIPTDIR/window_test_lib.sh
. "$(dirname "$0")/window_test_lib.sh"

game=${1:?usage: window_banner_test.sh RAILFLOW RAILFLOW_HUD_PROBE}
probe=${2:?usage: window_banner_test.sh RAILFLOW RAILFLOW_HUD_PROBE}
make_work_folder
width=720
height=1280
crossing="1 3"

# From the start cell round the blocks of row 2 and back through (1, 3), then on to the cell in
# front of the finish (5, 4): each cell held four frames, then the finger lifts.
cells=(0,3 1,3 1,4 1,5 2,5 3,5 3,4 3,3 3,2 3,1 2,1 1,1 1,2 1,3 1,4 1,5 2,5 3,5 4,5 5,5 5,4)
{
  frame=5
  for cell in "${cells[@]}"; do
    if [ "$frame" = 5 ]; then
      echo "$frame down ${cell/,/ }"
    else
      echo "$frame move ${cell/,/ }"
    fi
    frame=$((frame + 4))
  done
  echo "$frame up"
} >"$work/crossing.txt"

# The water meets the crossing at frame 650 or so; a second later the wait is on.
showing_errors "$work/stderr.txt" on_screen "$width" "$height" \
  "$game" --seed 1 --script "$work/crossing.txt" --frames 720 --data-dir "$work/data" \
  --state "$work/state.json" --screenshot "$work/shot.png"
"$probe" 1 "$width" "$height" $crossing >"$work/probe.txt"

python3 - "$work/state.json" "$work/shot.png" "$work/probe.txt" $crossing <<'CHECK'
import json, sys
from screen_checks import read_png

state_path, shot_path, probe_path = sys.argv[1:4]
crossing = [int(sys.argv[4]), int(sys.argv[5])]
state = json.load(open(state_path))
probe = {line.split()[0]: [float(v) for v in line.split()[1:]] for line in open(probe_path)}

failures = []
outcome = state.get("outcome")
if outcome != {"result": "crossed", "cell": crossing, "level": 1}:
    failures.append("the script did not lose by the crossing at %s: outcome %s" % (crossing, outcome))
if state["events"]["OnStart"] != 2:
    failures.append("the next maze was already built: the picture is not of the wait")

rows = read_png(shot_path)
width, height = len(rows[0]), len(rows)
pixel = lambda x, y: rows[y][x]
def share(box, test):
    left, top, right, bottom = [int(v) for v in box]
    hits = total = 0
    for y in range(max(top, 0), min(bottom, height), 2):
        for x in range(max(left, 0), min(right, width), 2):
            total += 1
            hits += test(pixel(x, y))
    return hits / max(total, 1)

red = lambda p: p[0] > 140 and p[1] < 90 and p[2] < 90 and p[0] - p[1] > 90
vermilion = lambda p: p[0] > 170 and 40 < p[1] < 150 and p[2] < 70 and p[0] - p[1] > 70
white = lambda p: min(p) > 215

top, bottom = probe["banner_row"]
banner = share((width * 0.3, top + 4, width * 0.7, bottom - 4), red)
above = share((width * 0.3, 0, width * 0.7, top - 4), red)
x, y = probe["cell"]
size = width / 18.0  # well inside the cell's top at 7 x 7
cell = (x - size, y - size, x + size, y + size)
framed, crossed = share(cell, vermilion), share(cell, white)
print("window_loss_banner: banner row %.0f-%.0f %.0f%% red (%.0f%% above it); "
      "cell %s at (%.0f, %.0f): %.0f%% vermilion, %.0f%% white"
      % (top, bottom, banner * 100, above * 100, crossing, x, y, framed * 100, crossed * 100))
if banner < 0.5:
    failures.append("no red banner in the row under the level text")
if above > 0.02:
    failures.append("red above the banner row: the banner is not where the layout puts it")
if framed < 0.08 or crossed < 0.04:
    failures.append("the crossing's cell is not marked on the board")
if failures:
    print("window_loss_banner: FAILED\n  " + "\n  ".join(failures), file=sys.stderr)
    sys.exit(1)
CHECK

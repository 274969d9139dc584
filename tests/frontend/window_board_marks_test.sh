#!/usr/bin/env bash
# The window marks a lost level's cell: the built-in player that loses plays seed 7 under a
# virtual X server, and a screenshot taken during the wait after the loss must show one cell-sized
# vermilion frame with the white cross inside it; the same moment of a won game shows none.
#
#   window_board_marks_test.sh RAILFLOW
set -euo pipefail
# shellcheck source=SCRIPTDIR/window_test_lib.sh
. "$(dirname "$0")/window_test_lib.sh"

game=${1:?usage: window_board_marks_test.sh RAILFLOW}
make_work_folder

shoot() {  # shoot MODE NAME: the frame 760 of seed 7 (on this small window the camera follows the
  # 7 x 7 board, and the built-in player waits for it: seed 7 loses between frames 700 and 740)
  SDL_AUDIODRIVER=dummy showing_errors "$work/$2.txt" on_screen 390 844 "$game" --seed 7 \
    --autoplay="$1" --frames 760 --data-dir "$work/data-$2" --screenshot "$work/$2.png" \
    --state "$work/$2.json"
}
shoot cross lost
shoot shortest won

python3 - "$work" <<'CHECK'
import json, sys
from screen_checks import read_png as pixels

work = sys.argv[1]

def frame_pixels(rows):  # the mark's vermilion, drawn unlit: (230, 92, 0)
    return [(x, y) for y, row in enumerate(rows) for x, (r, g, b) in enumerate(row)
            if abs(r - 230) <= 12 and abs(g - 92) <= 14 and b <= 20]

failures = []
lost_state = json.load(open(f"{work}/lost.json"))
outcome = lost_state.get("outcome") or {}
if outcome.get("result") != "crossed" or outcome.get("cell") is None:
    failures.append("the losing player did not lose by a crossing by frame 760: %s" % outcome)

lost = pixels(f"{work}/lost.png")
marked = frame_pixels(lost)
if len(marked) < 200:
    failures.append("only %d vermilion pixels on the lost board" % len(marked))
else:
    xs, ys = [p[0] for p in marked], [p[1] for p in marked]
    w, h = max(xs) - min(xs) + 1, max(ys) - min(ys) + 1
    # The cells' size on the screen as the state tells it (the camera may zoom in), else 7 x 7
    # cells and the walls filling about the window's width.
    view = lost_state.get("view") or {}
    board_cell = view.get("cell_px") or len(lost[0]) / 9.0
    if not (0.5 * board_cell <= w <= 1.5 * board_cell and 0.3 * board_cell <= h <= 1.5 * board_cell):
        failures.append("the vermilion marks span %d x %d pixels, not one cell (%.0f)" % (w, h, board_cell))
    inside = [lost[y][x] for y in range(min(ys), max(ys) + 1) for x in range(min(xs), max(xs) + 1)]
    white = sum(1 for (r, g, b) in inside if min(r, g, b) >= 235)
    if white < 20:
        failures.append("no white cross inside the frame (%d white pixels)" % white)
    print("window_board_marks: frame %d x %d px at (%d, %d), %d white pixels inside, outcome %s"
          % (w, h, min(xs), min(ys), white, outcome))

won_marks = frame_pixels(pixels(f"{work}/won.png"))
if len(won_marks) >= 50:
    failures.append("%d vermilion pixels on the won board, which has no lost cell" % len(won_marks))

for failure in failures:
    print("window_board_marks: " + failure, file=sys.stderr)
sys.exit(1 if failures else 0)
CHECK

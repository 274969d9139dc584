#!/usr/bin/env bash
# The window marks a lost level's cell: the built-in player that loses plays seed 7 under a
# virtual X server, and a screenshot taken during the wait after the loss must show one cell-sized
# vermilion frame with the white cross inside it; the same moment of a won game shows none.
#
#   window_board_marks_test.sh RAILFLOW
set -euo pipefail

game=${1:?usage: window_board_marks_test.sh RAILFLOW}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

shoot() {  # shoot MODE NAME: the frame 650 of seed 7 (seed 7 loses at frame 602 when it crosses)
  SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 390x844x24" "$game" --seed 7 \
    --autoplay="$1" --frames 650 --data-dir "$work/data-$2" --screenshot "$work/$2.png" \
    --state "$work/$2.json" 2>"$work/$2.txt" || {
    cat "$work/$2.txt" >&2
    exit 1
  }
}
shoot cross lost
shoot shortest won

python3 - "$work" <<'CHECK'
import json, struct, sys, zlib

work = sys.argv[1]

def pixels(path):
    data = open(path, "rb").read()
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), "8-bit RGB(A) expected"
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw, stride = zlib.decompress(idat), width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1: line[i] = (line[i] + a) & 255
            elif kind == 2: line[i] = (line[i] + b) & 255
            elif kind == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return rows

def frame_pixels(rows):  # the mark's vermilion, drawn unlit: (230, 92, 0)
    return [(x, y) for y, row in enumerate(rows) for x, (r, g, b) in enumerate(row)
            if abs(r - 230) <= 12 and abs(g - 92) <= 14 and b <= 20]

failures = []
lost_state = json.load(open(f"{work}/lost.json"))
outcome = lost_state.get("outcome") or {}
if outcome.get("result") != "crossed" or outcome.get("cell") is None:
    failures.append("the losing player did not lose by a crossing by frame 650: %s" % outcome)

lost = pixels(f"{work}/lost.png")
marked = frame_pixels(lost)
if len(marked) < 200:
    failures.append("only %d vermilion pixels on the lost board" % len(marked))
else:
    xs, ys = [p[0] for p in marked], [p[1] for p in marked]
    w, h = max(xs) - min(xs) + 1, max(ys) - min(ys) + 1
    board_cell = len(lost[0]) / 9.0  # 7 x 7 cells and the walls fill about the window's width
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

#!/usr/bin/env bash
# End-to-end test of the window: the real game under a virtual X server, played with the mouse.
#
#   scripts/e2e-window.sh RAILFLOW RAILFLOW_E2E_PLAN
#
# With RAILFLOW_E2E_INPUT=keys the path is drawn with the arrow keys instead, one press per
# cell toward the next cell as the screen shows it, and Enter lets go.
#
# It plans a winning path for a fixed seed (railflow_e2e_plan plays the level headless first),
# starts the window, drags the mouse with xdotool through the path's cells, lets go, waits until
# the level is won, quits with Escape and checks what the game wrote at exit: the state says the
# level was won ("Level 2"), and the screenshot shows rails and water along the path.
set -euo pipefail
# shellcheck source=SCRIPTDIR/../tests/frontend/window_test_lib.sh
. "$(dirname "$0")/../tests/frontend/window_test_lib.sh"

game=${1:?usage: e2e-window.sh RAILFLOW RAILFLOW_E2E_PLAN}
planner=${2:?usage: e2e-window.sh RAILFLOW RAILFLOW_E2E_PLAN}
seed=${RAILFLOW_E2E_SEED:-1}
width=720
height=1280

require_tools e2e-window xvfb-run xdotool python3

work=$(mktemp -d)
# RAILFLOW_E2E_KEEP=DIR keeps the run's plan, state, log and screenshot there.
trap 'if [ -n "${RAILFLOW_E2E_KEEP:-}" ]; then mkdir -p "$RAILFLOW_E2E_KEEP"; cp -r "$work"/. "$RAILFLOW_E2E_KEEP"/; fi; rm -rf "$work"' EXIT

"$planner" "$seed" "$width" "$height" >"$work/plan.txt"
mapfile -t points < <(awk '$1 == "point" { print $2, $3 }' "$work/plan.txt")
mapfile -t off_path < <(awk '$1 == "off_path" { print $2 "," $3 }' "$work/plan.txt")
win_after=$(awk '$1 == "win_after" { print $2 }' "$work/plan.txt")
rebuild_after=$(awk '$1 == "rebuild_after" { print $2 }' "$work/plan.txt")
echo "e2e-window: seed $seed, ${#points[@]} cells, won ${win_after}s after the release"

# Runs inside the virtual display: the game, and the mouse driving it.
cat >"$work/session.sh" <<'SESSION'
#!/usr/bin/env bash
set -euo pipefail
work=$1 game=$2 seed=$3 quit_after=$4 input=$5
shift 5
"$game" --seed "$seed" --data-dir "$work/data" --state "$work/state.json" \
  --screenshot "$work/shot.png" --log "$work/log.txt" 2>"$work/stderr.txt" &
pid=$!
window=$(timeout 30 xdotool search --sync --name '^Railflow$' | head -n 1)
echo "window $window" >"$work/window.txt"
sleep 2  # the first maze is built on the first frame; software rendering warms up slowly
# The arrow from one cell's point on the screen to the next one's.
arrow() {
  local dx=$(($3 - $1)) dy=$(($4 - $2))
  if [ $((dy * dy)) -gt $((dx * dx)) ]; then
    if [ "$dy" -lt 0 ]; then echo Up; else echo Down; fi
  elif [ "$dx" -lt 0 ]; then echo Left; else echo Right; fi
}
first=1
previous=""
for point in "$@"; do
  read -r x y <<<"$point"
  if [ "$input" = keys ]; then
    [ -z "$previous" ] || xdotool key --window "$window" "$(arrow $previous "$x" "$y")"
    previous="$x $y"
    sleep 0.25
    continue
  fi
  xdotool mousemove "$x" "$y"
  # Each cell is held for several frames even on a slow machine, so a physics step samples it.
  sleep 0.25
  if [ "$first" = 1 ]; then
    xdotool mousedown 1
    sleep 0.3
    first=0
  fi
done
sleep 0.3
if [ "$input" = keys ]; then
  xdotool key --window "$window" Return
else
  xdotool mouseup 1
fi
sleep "$quit_after"
xdotool key --window "$window" Escape
wait "$pid"
SESSION
chmod +x "$work/session.sh"

# Quit halfway between the win and the next maze: "Level 2" shows and the track is still there.
quit_after=$(python3 -c "print(round(($win_after + $rebuild_after) / 2, 2))")
status=0
on_screen "$width" "$height" \
  "$work/session.sh" "$work" "$game" "$seed" "$quit_after" "${RAILFLOW_E2E_INPUT:-mouse}" \
  "${points[@]}" || status=$?
if [ "$status" -ne 0 ]; then
  echo "e2e-window: the session failed with status $status" >&2
  cat "$work/stderr.txt" >&2 || true
  exit 1
fi

python3 - "$work/state.json" "$work/shot.png" "$width" "$height" "${off_path[*]}" "${points[@]}" <<'CHECK'
import json, sys
from screen_checks import read_png

state_path, shot_path, width, height = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
off_path = [tuple(int(v) for v in p.split(",")) for p in sys.argv[5].split()]
points = [tuple(int(v) for v in p.split()) for p in sys.argv[6:]]
failures = []

state = json.load(open(state_path))
if state["levels_won"] < 1:
    failures.append(f"levels_won is {state['levels_won']}, expected at least 1")
if state["level_text"] != "Level 2":
    failures.append(f"level_text is {state['level_text']!r}, expected 'Level 2'")
if state["levels_lost"] != 0:
    failures.append(f"levels_lost is {state['levels_lost']}")
# The drill laid a rail piece on every cell of the chain the mouse (or the keys) drew.
chain = state["chain"]
if len(chain) != len(points) + 1:
    failures.append(f"the chain has {len(chain)} entries, expected {len(points) + 1}")
if not all(entry["has_rail"] for entry in chain):
    failures.append("a chain entry has no rail piece")

rows = read_png(shot_path)
w, h = len(rows[0]), len(rows)
if (w, h) != (width, height):
    failures.append(f"screenshot is {w}x{h}, expected {width}x{height}")

def pixel(x, y):
    return rows[y][x]

def is_water(p):  # blue over whatever lies beneath
    r, g, b = p
    return b > r + 50 and b > g + 15

def is_rail(p):  # the light, neutral steel of the rails
    return max(p) - min(p) < 25 and min(p) > 170

def share(test, x, y):
    window = [pixel(x + dx, y + dy) for dx in range(-30, 31, 2) for dy in range(-22, 23, 2)
              if 0 <= x + dx < w and 0 <= y + dy < h]
    return sum(map(test, window)) / len(window)

# Water runs over every cell of the path after the start cell; the rails show on the start
# cell, where no water lies; the cells the path leaves alone show neither.
for x, y in points[1:]:
    if share(is_water, x, y) < 0.25:
        failures.append(f"cell at ({x}, {y}): {share(is_water, x, y):.0%} water pixels")
x, y = points[0]
if share(is_rail, x, y) < 0.05:
    failures.append(f"start cell at ({x}, {y}): {share(is_rail, x, y):.0%} rail pixels")
for x, y in off_path:
    if share(is_water, x, y) > 0.05 or share(is_rail, x, y) > 0.05:
        failures.append(f"cell at ({x}, {y}) off the path: {share(is_water, x, y):.0%} water, "
                        f"{share(is_rail, x, y):.0%} rail pixels")

if failures:
    print("e2e-window: FAILED\n  " + "\n  ".join(failures), file=sys.stderr)
    sys.exit(1)
print(f"e2e-window: passed (level won, {len(points)} cells of track and water on screen)")
CHECK

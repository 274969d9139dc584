#!/usr/bin/env bash
# The render passes of the window's frames, counted under a virtual X server by a library loaded
# ahead of OpenGL (a software renderer draws a pass at a time, and each costs it the waking of all
# its threads): while the built-in player plays, every frame draws into the window's framebuffer
# in one pass, the kept shadow map's update is the only pass before it, and a board drawn smaller
# adds one for its own target.
#
#   window_render_passes_test.sh RAILFLOW COUNTER_LIBRARY
set -euo pipefail
# shellcheck source=SCRIPTDIR/window_test_lib.sh
. "$(dirname "$0")/window_test_lib.sh"

game=${1:?usage: window_render_passes_test.sh RAILFLOW COUNTER_LIBRARY}
counter=${2:?usage: window_render_passes_test.sh RAILFLOW COUNTER_LIBRARY}
make_work_folder

count() {  # NAME SCALE GAME_ARGUMENTS...: the frames' counts in $work/NAME.txt
  local name=$1 scale=$2
  shift 2
  RAILFLOW_GL_COUNTS="$work/$name.txt" RAILFLOW_RENDER_SCALE="$scale" SDL_AUDIODRIVER=dummy \
    showing_errors "$work/$name.err" on_screen 1280 1400 \
    env LD_PRELOAD="$counter" "$game" --data-dir "$work/data-$name" "$@"
}
count full 1 --seed 1 --autoplay --rows 7 --cols 7 --frames 150
count smaller 0.5 --seed 1 --autoplay --rows 7 --cols 7 --frames 150

python3 - "$work" <<'CHECK'
import sys

work = sys.argv[1]
failures = []
# name, the most passes a frame may take
for name, most in (("full", 2), ("smaller", 3)):
    frames = [tuple(map(int, line.split())) for line in open(f"{work}/{name}.txt")]
    if len(frames) < 100:
        failures.append(f"{name}: only {len(frames)} frames counted")
    for index, (passes, window, draws) in enumerate(frames):
        if window != 1:
            failures.append(f"{name}: frame {index} draws into the window in {window} passes")
        if passes > most:
            failures.append(f"{name}: frame {index} takes {passes} passes (at most {most})")
        if draws == 0:
            failures.append(f"{name}: frame {index} draws nothing")
    print(f"{name}: {len(frames)} frames, {sum(f[0] for f in frames) / max(1, len(frames)):.2f} "
          "passes a frame")
for failure in failures[:20]:
    print(failure, file=sys.stderr)
sys.exit(1 if failures else 0)
CHECK

#!/usr/bin/env python3
"""Window frame figures for scripts/bench.sh: the game's window under a virtual X server (run
this under xvfb-run), played by the built-in player at 7 x 7, 101 x 101 and 499 x 499 in a 720 x 1280
window. A frame's CPU time (every thread of the game, from the kernel's account) and wall time
is that of 360 frames less that of 60, so start-up is taken out; the wall time of a frame's work
(stepping and drawing, to the end of the drawing), the triangles, the draw calls, the render
passes and the render scale are the window's own figures (RAILFLOW_FRAME_TIMES). The window draws
the board smaller when frames come late; a second row for each size pins the full scale
(RAILFLOW_RENDER_SCALE=1). Prints rows of bench.sh's Markdown table."""
import os
import re
import subprocess
import sys
import tempfile

game = sys.argv[1]
GOALS = {
    7: "<= 25 ms CPU (all threads), a steady 60 fps",
    101: "<= 40 ms CPU, a steady 60 fps, <= 40k triangles",
    499: "a steady 60 fps",
}
LABELS = {
    7: "window frame, 7 x 7, 720 x 1280, Mesa llvmpipe under Xvfb",
    101: "window frame, 101 x 101, same",
    499: "window frame, 499 x 499, same",
}


def run(size, frames, data, scale):
    env = dict(os.environ, RAILFLOW_FRAME_TIMES="1", SDL_AUDIODRIVER="dummy")
    if scale:
        env["RAILFLOW_RENDER_SCALE"] = scale
    proc = subprocess.Popen([game, "--seed", "1", "--autoplay", "--frames", str(frames), "--rows",
                             str(size), "--cols", str(size), "--data-dir", data],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
    err = proc.stderr.read().decode()
    _, status, usage = os.wait4(proc.pid, 0)
    if status != 0:
        raise SystemExit(f"{game}: window run failed:\n{err}")
    counts = re.search(
        r"per frame: (\d+) triangles, ([\d.]+) draw calls(?:, ([\d.]+) render passes)?", err)
    work = re.search(r"median ([\d.]+) ms, 95th ([\d.]+) ms", err)
    scaled = re.search(r"render scale: mean ([\d.]+), lowest ([\d.]+)", err)
    return usage.ru_utime + usage.ru_stime, counts, work, scaled


def best(size, frames, data, scale):
    """The run with the least CPU time of three: the machine is shared."""
    return min((run(size, frames, data, scale) for _ in range(3)), key=lambda r: r[0])


with tempfile.TemporaryDirectory() as data:
    for size in (7, 101, 499):
        for scale in (None, "1"):
            cpu1 = best(size, 60, data, scale)[0]
            cpu2, counts, work, scaled = best(size, 360, data, scale)
            cpu = (cpu2 - cpu1) / 300 * 1e3
            drawn = (f", {int(counts.group(1)) / 1e3:.1f}k triangles, {float(counts.group(2)):.0f} "
                     "draw calls" if counts else "")
            if counts and counts.group(3):
                drawn += f", {float(counts.group(3)):.2f} render passes"
            if scale:
                drawn += ", render scale pinned at 1"
            elif scaled:
                drawn += f", render scale {scaled.group(1)} (lowest {scaled.group(2)})"
            print(f"| {LABELS[size]} | {cpu:.0f} ms CPU, {work.group(1)} ms wall (95th {work.group(2)} ms)"
                  f"{drawn} | {GOALS[size]} |")

#!/usr/bin/env bash
# Builds the release preset, runs the benchmarks and whole headless runs, and prints the game's
# performance figures as a Markdown table (CPU time and peak resident memory of whole runs from
# the kernel's resource usage of each run, the rest from the benchmarks).
#
#   scripts/bench.sh            build, measure, print the table
#   BENCH_SKIP_BUILD=1 ...      measure the build already in build/release
set -euo pipefail
cd "$(dirname "$0")/.."

jobs="${BENCH_JOBS:-6}"
if [[ -z "${BENCH_SKIP_BUILD:-}" ]]; then
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$jobs" >/dev/null
fi
game=build/release/railflow
bench=build/release/bench/railflow_bench
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

"$bench" --benchmark_filter='BM_SteadyFrame/7/0|BM_Build/(101|201)$' \
  --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  --benchmark_format=json >"$scratch/bench.json" 2>/dev/null

python3 - "$scratch/bench.json" "$game" <<'PY'
import json, os, subprocess, sys

runs = json.load(open(sys.argv[1]))["benchmarks"]
game = sys.argv[2]


def run(*options):
    """Best of three headless runs: CPU seconds (user + system) and peak resident kilobytes."""
    best = None
    for _ in range(3):
        proc = subprocess.Popen([game, "--headless", "--seed", "1", *options],
                                stdout=subprocess.DEVNULL)
        _, status, usage = os.wait4(proc.pid, 0)
        if status != 0:
            raise SystemExit(f"{game} {' '.join(options)} failed")
        cpu = usage.ru_utime + usage.ru_stime
        if best is None or cpu < best[0]:
            best = (cpu, usage.ru_maxrss)
    return best


play7, _ = run("--autoplay", "--frames", "36000")
start7, _ = run("--autoplay", "--frames", "1")
play101, _ = run("--autoplay", "--frames", "36000", "--rows", "101", "--cols", "101")
start101, _ = run("--autoplay", "--frames", "1", "--rows", "101", "--cols", "101")
start499, kb499 = run("--frames", "1", "--rows", "499", "--cols", "499")


def median(name):
    for r in runs:
        if r["run_name"] == name and r.get("aggregate_name") == "median":
            return r
    raise SystemExit(f"benchmark {name} did not run")


frame = median("BM_SteadyFrame/7/0")
build101 = median("BM_Build/101")
build201 = median("BM_Build/201")
to_us = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
frame_us = frame["cpu_time"] * to_us[frame["time_unit"]]
b101 = build101["cpu_time"] * to_us[build101["time_unit"]] / 1e3
b201 = build201["cpu_time"] * to_us[build201["time_unit"]] / 1e3
# A frame's cost with the start-up taken out: the whole run less a run of one frame.
ratio = (play101 - start101) / max(play7 - start7, 1e-3)
cells = 499 * 499

print("| figure | measured | goal |")
print("|---|---|---|")
print(f"| 10 min of 7 x 7 play with the built-in player, start-up included (CPU time) "
      f"| {play7 * 1e3:.0f} ms CPU | <= 60 ms |")
print(f"| steady frame, 7 x 7 (benchmark) | {frame_us:.2f} us | <= 1 us |")
print(f"| frame at 101 x 101 with the built-in player, against 7 x 7 | {ratio:.1f}x | <= 2x |")
print(f"| build, 101 x 101 / 201 x 201 | {b101:.1f} ms / {b201:.1f} ms "
      f"({build201['allocs/build']:,.0f} allocations at 201 x 201) "
      f"| <= 3 ms / <= 12 ms, a few hundred allocations |")
print(f"| start-up at 499 x 499 | {start499 * 1e3:.0f} ms CPU, {kb499 / 1024:.0f} MB "
      f"({kb499 * 1024 / cells:,.0f} bytes a cell) | <= 300 ms, <= 100 MB (<= 200 bytes a cell) |")
PY

# The window's frames, where a virtual X server can show it.
if command -v xvfb-run >/dev/null && [[ -x "$game" ]]; then
  xvfb-run -a -s "-screen 0 1280x1400x24" python3 scripts/window-bench.py "$game"
fi

cpu="$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)"
echo
echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC') on ${cpu:-an unknown CPU}, $(nproc) cores," \
  "load average $(cut -d' ' -f1-3 /proc/loadavg) ($(uname -sr), $(c++ --version | head -1))."

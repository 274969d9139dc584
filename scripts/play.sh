#!/usr/bin/env bash
# Sets everything up on a fresh Debian machine, builds the game and plays it. Without a display,
# the built-in player plays a minute of game time headless instead. JOBS=N caps the build jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

bash scripts/setup-deps.sh
jobs=$(build_jobs)
stage "play: configure" release-configure cmake --preset release
stage "play: build ($jobs jobs)" release-build \
  cmake --build --preset release -j "$jobs" --target railflow
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: the built-in player plays a minute of game time headless (3600 frames of" \
    "1/60 s, computed in well under a second). Each level's outcome:"
  ./build/release/railflow --headless --autoplay --frames 3600 --log - "$@" |
    awk '$0 == "Win" { n++; print "level " n ": won" } $0 == "Loose" { n++; print "level " n ": lost" }'
  exit "${PIPESTATUS[0]}"
fi
exec ./build/release/railflow "$@"

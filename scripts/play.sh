#!/usr/bin/env bash
# Sets everything up on a fresh Debian machine, builds the game and plays it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target railflow
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: playing the headless game with the built-in player (one minute of play)."
  ./build/release/railflow --headless --autoplay --frames 3600 --log - "$@" |
    awk '$0 == "Win" { n++; print "level " n ": won" } $0 == "Loose" { n++; print "level " n ": lost" }'
  exit "${PIPESTATUS[0]}"
fi
exec ./build/release/railflow "$@"

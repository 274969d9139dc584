#!/usr/bin/env bash
# Sets everything up on a fresh Debian machine, builds the game and plays it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target railflow
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: playing the headless game with the built-in player."
  exec ./build/release/railflow --headless --autoplay --frames 3600 --log - "$@"
fi
exec ./build/release/railflow "$@"

#!/usr/bin/env bash
# Sets everything up on a fresh Debian machine, then builds and runs every test: the debug
# build, and the address + undefined-behaviour sanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup-deps.sh
jobs=$(nproc)

for preset in debug asan; do
  echo "== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset: tests"
  ctest --preset "$preset" -j "$jobs"
done

# The web build (emscripten, and the page played by touch in headless Chromium): always in CI,
# which installs what it needs; elsewhere only once installed with bash scripts/web/setup.sh.
if [ -n "${CI:-}" ] || { command -v emcc >/dev/null && command -v chromium >/dev/null; }; then
  bash scripts/web/test.sh
else
  echo "(web tests skipped: bash scripts/web/setup.sh installs what they need)"
fi

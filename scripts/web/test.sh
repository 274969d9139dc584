#!/usr/bin/env bash
# Tests the web build:
#  1. the headless game compiled to WebAssembly and run under node: the built-in player wins, and
#     the state equals the native game's for the same seed (RAILFLOW_NATIVE names the native
#     railflow; else an up-to-date one from build/debug is used when there is one);
#  2. the game page in headless Chromium on a phone-sized touch screen: a finger draws the path
#     to the finish and the level is won (once the window front end exists); the HUD's banner,
#     Retry, menu, sound and vibration answer touches.
# Installs what is missing first (scripts/web/setup.sh). JOBS=N caps the build jobs.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD

bash scripts/web/setup.sh

echo "== web: headless game under node"
bash scripts/web/build.sh --probe
native=${RAILFLOW_NATIVE:-}
if [ -z "$native" ]; then
  # The newest railflow of the debug build (the window build runs --headless too).
  candidate=$(find build/debug -name railflow -type f -perm -u+x -printf '%T@ %p\n' 2>/dev/null |
                sort -nr | head -1 | cut -d' ' -f2- || true)
  if [ -n "$candidate" ] && [ -z "$(find src -type f -newer "$candidate" | head -1)" ]; then
    native=$candidate
  elif [ -n "$candidate" ]; then
    echo "($candidate is older than the sources: not comparing with the native game)"
  fi
fi
[ -z "$native" ] || native=$(readlink -f "$native")
node web/tests/headless.mjs "$root/build/web-probe/railflow.js" ${native:+"$native"}

if [ ! -f src/frontend/CMakeLists.txt ]; then
  echo "(no window front end yet: the game page is not tested)"
elif ! grep -q "web/frontend.cmake" src/frontend/CMakeLists.txt ||
     ! grep -q "__EMSCRIPTEN__" src/frontend/gl.h; then
  echo "(the window front end has no web branch yet (src/frontend/CMakeLists.txt, src/frontend/gl.h):"
  echo " the game page is not built or tested)"
else
  echo "== web: the game page in Chromium, played by touch"
  bash scripts/web/build.sh
  node web/tests/touch_test.mjs "$root/build/web/dist"
  echo "== web: the page's HUD in Chromium: banner, retry, menu, sound and vibration"
  node web/tests/hud_test.mjs "$root/build/web/dist"
fi

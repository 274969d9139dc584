#!/usr/bin/env bash
# Sets everything up on a fresh Debian machine, then builds and runs every test: the debug
# build, the address + undefined-behaviour sanitizer build, and the web build (under node and in
# headless Chromium). RAILFLOW_SKIP_WEB=1 leaves the web build out; JOBS=N caps the build and
# test jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

skip_web=${RAILFLOW_SKIP_WEB:-0}
jobs=$(build_jobs)
# Both checks before the long native builds, so that every missing package is reported at once.
status=0
bash scripts/setup-deps.sh || status=$?
[ "$skip_web" = 1 ] || bash scripts/web/setup.sh || status=$?
[ "$status" -eq 0 ] || exit "$status"

echo "== style: clang-format and the layers"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
bash scripts/check-layers.sh

for preset in debug asan; do
  stage "$preset: configure" "$preset-configure" cmake --preset "$preset"
  stage "$preset: build ($jobs jobs)" "$preset-build" cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset: tests"
  ctest --preset "$preset" -j "$jobs"
done

if [ "$skip_web" = 1 ]; then
  echo "(web tests skipped: RAILFLOW_SKIP_WEB=1)"
else
  bash scripts/web/test.sh
fi

#!/usr/bin/env bash
# Builds Railflow for the web with emscripten.
#
#   bash scripts/web/build.sh          the game page: build/web/dist/railflow.html, .js, .wasm
#   bash scripts/web/build.sh --probe  the headless game for node: build/web-probe/railflow.js
#                                      (the engine and game libraries, run by scripts/web/test.sh)
#
# Run scripts/web/setup.sh first (scripts/web/serve.sh and test.sh do). RAILFLOW_WEB_DEPS names
# the deps folder (default build/web-deps); RAILFLOW_WEB_BUILD_TYPE the CMake build type
# (default Release); RAILFLOW_WEB_EXTRA_CXX_FLAGS adds compiler flags; JOBS=N caps the build jobs
# (default: every core). Configuring and building print one line each, with its time; their output
# goes to build/logs, shown only when they fail.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/common.sh
root=$PWD
deps=${RAILFLOW_WEB_DEPS:-$root/build/web-deps}
build_type=${RAILFLOW_WEB_BUILD_TYPE:-Release}
mode=page
case "${1:-}" in
  --probe) mode=probe ;;
  "") ;;
  *) echo "usage: $0 [--probe]" >&2; exit 2 ;;
esac

say() { echo "web build: $*"; }

if ! command -v emcc >/dev/null || ! command -v emcmake >/dev/null; then
  say "emscripten is not installed: run bash scripts/web/setup.sh"
  exit 1
fi
if [ "$mode" = page ] && { [ ! -f "$deps/imgui/imgui.cpp" ] || [ ! -f "$deps/sdl2/src/SDL.c" ]; }; then
  say "the Dear ImGui and SDL2 sources are missing from $deps: run bash scripts/web/setup.sh"
  exit 1
fi
mkdir -p "$deps"
deps=$(cd "$deps" && pwd)

# Debian's emscripten runs its JavaScript tools with the system's node modules (acorn, ...).
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# glm is header only: the same headers as the native build, through a config that names no host
# include folder (a plain -I/usr/include would mix the host's C headers into the wasm build).
glm_headers=$(dirname "$(dirname "$(find /usr/include -maxdepth 2 -name glm.hpp -path '*/glm/*' | head -1)")")
if [ ! -f "$glm_headers/glm/glm.hpp" ]; then
  say "glm headers not found: run bash scripts/web/setup.sh"
  exit 1
fi
mkdir -p "$deps/glm/include" "$deps/glm/cmake"
ln -sfn "$glm_headers/glm" "$deps/glm/include/glm"
cat > "$deps/glm/cmake/glmConfig.cmake.new" <<'EOF'
# glm for the web build (written by scripts/web/build.sh).
if(NOT TARGET glm::glm)
  add_library(glm::glm INTERFACE IMPORTED)
  set_target_properties(glm::glm PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${CMAKE_CURRENT_LIST_DIR}/../include")
endif()
EOF
if ! cmp -s "$deps/glm/cmake/glmConfig.cmake.new" "$deps/glm/cmake/glmConfig.cmake"; then
  mv "$deps/glm/cmake/glmConfig.cmake.new" "$deps/glm/cmake/glmConfig.cmake"
else
  rm "$deps/glm/cmake/glmConfig.cmake.new"
fi

# A writable emscripten cache: links to the packaged one (whose prebuilt system libraries it
# keeps), so that the system libraries the build asks for (LTO variants, ...) can be added, offline.
em_root=$(dirname "$(readlink -f "$(command -v emcc)")")
[ -d "$em_root/cache/sysroot" ] || em_root=/usr/share/emscripten
em_version=$(cat "$em_root/emscripten-version.txt" 2>/dev/null | tr -d '"[:space:]' || echo unknown)
em_cache=$deps/em-cache-$em_version
if [ ! -f "$em_cache/.railflow-linked" ]; then
  say "linking a writable emscripten cache at $em_cache"
  rm -rf "$em_cache"
  mkdir -p "$em_cache"
  cp -as "$em_root/cache/." "$em_cache/"
  rm -f "$em_cache/cache.lock"
  touch "$em_cache/.railflow-linked"
fi
export EM_CACHE=$em_cache
export EM_FROZEN_CACHE=

jobs=$(build_jobs)
# Shared-code workarounds for libc++ 13 and clang 14 (web/compat: <coroutine>, floating-point
# std::from_chars); clang warns about typeid(*pointer) where gcc does not.
cxx_flags="-isystem $root/web/compat -Wno-error=potentially-evaluated-expression"${RAILFLOW_WEB_EXTRA_CXX_FLAGS:+ $RAILFLOW_WEB_EXTRA_CXX_FLAGS}

if [ "$mode" = probe ]; then
  out=$root/build/web-probe
  stage "web: configure for node" web-probe-configure \
    emcmake cmake -S "$root" -B "$out" -G "Unix Makefiles" \
    -DCMAKE_BUILD_TYPE="$build_type" \
    -DRAILFLOW_WINDOW=OFF -DRAILFLOW_TESTS=OFF -DRAILFLOW_BENCH=OFF \
    -Dglm_DIR="$deps/glm/cmake" \
    -DCMAKE_CXX_FLAGS="$cxx_flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1"
  stage "web: build for node ($jobs jobs)" web-probe-build cmake --build "$out" -j "$jobs"
  say "built $out/railflow.js (run: node --no-experimental-fetch $out/railflow.js --headless ...)"
  exit 0
fi

if [ ! -f "$root/src/frontend/CMakeLists.txt" ]; then
  say "src/frontend has no CMakeLists.txt yet: there is no window front end to build"
  exit 1
fi
out=$root/build/web
# The page is downloaded: a release build is made for size, optimised across the whole program.
size_flags="-Oz -DNDEBUG -flto"
stage "web: configure" web-configure \
  emcmake cmake -S "$root" -B "$out" -G "Unix Makefiles" \
  -DCMAKE_BUILD_TYPE="$build_type" \
  -DCMAKE_C_FLAGS_RELEASE="$size_flags" -DCMAKE_CXX_FLAGS_RELEASE="$size_flags" \
  -DCMAKE_EXE_LINKER_FLAGS_RELEASE="-Oz -flto" \
  -DRAILFLOW_WINDOW=ON -DRAILFLOW_TESTS=OFF -DRAILFLOW_BENCH=OFF \
  -Dglm_DIR="$deps/glm/cmake" \
  -DRAILFLOW_WEB_DEPS="$deps" \
  -DCMAKE_CXX_FLAGS="$cxx_flags"
stage "web: build ($jobs jobs)" web-build cmake --build "$out" -j "$jobs" --target railflow
for f in railflow.html railflow.js railflow.wasm; do
  [ -f "$out/dist/$f" ] || { say "missing $out/dist/$f"; exit 1; }
done
say "built $out/dist/railflow.html (serve the folder: bash scripts/web/serve.sh)"

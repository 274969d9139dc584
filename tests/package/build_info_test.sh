#!/usr/bin/env bash
# The commit the game says it was built from, for a few kinds of source folder: a git checkout,
# one with uncommitted changes, a folder inside someone else's repository, and a plain folder.
# Usage: build_info_test.sh SOURCE_DIR (the game's sources, for cmake/build_info.cmake)
set -euo pipefail
script="$1/cmake/build_info.cmake"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The commit written into the generated source for a source folder.
commit_for() {
  cmake -DSOURCE_DIR="$1" -DOUTPUT="$scratch/build_info.cpp" -DVERSION=9.8.7 -P "$script"
  grep -q '"9.8.7"' "$scratch/build_info.cpp" || fail "version not written"
  sed -n '/BuildCommit/,/}/s/.*return "\(.*\)";.*/\1/p' "$scratch/build_info.cpp"
}

git_quiet() { git -c user.name=Test -c user.email=test@example.org "$@" >/dev/null 2>&1; }

repo="$scratch/repo"
mkdir -p "$repo/sub" "$scratch/plain"
git_quiet init "$repo"
echo one >"$repo/sub/file"
git_quiet -C "$repo" add sub/file
git_quiet -C "$repo" commit -m first
head=$(git -C "$repo" rev-parse --short=7 HEAD)

check() {
  local folder=$1 expected=$2
  local got
  got=$(commit_for "$folder")
  [ "$got" = "$expected" ] || fail "$folder: commit '$got', expected '$expected'"
}

check "$repo" "$head"
check "$repo/sub" unknown
check "$scratch/plain" unknown
echo two >"$repo/sub/file"
check "$repo" "$head-dirty"
echo "the commit is read as expected"

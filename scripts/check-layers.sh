#!/usr/bin/env bash
# Lists every #include in src/ that points from a folder to a folder above it, and fails if there
# is one. The folders, lowest first (folders on one line are side by side and include neither
# each other):
#   platform
#   rails
#   maze
#   game
#   drill
#   water scenery
#   content
#   session
#   headless frontend/core
#   frontend
set -euo pipefail
cd "$(dirname "$0")/.."

rank_of() {
  case "$1" in
    platform) echo 0 ;;
    rails) echo 1 ;;
    maze) echo 2 ;;
    game) echo 3 ;;
    drill) echo 4 ;;
    water | scenery) echo 5 ;;
    content) echo 6 ;;
    session) echo 7 ;;
    headless | frontend/core) echo 8 ;;
    frontend) echo 9 ;;
    *) echo 99 ;;
  esac
}

# The folder a file or an included path belongs to: frontend/core is a folder of its own.
folder_of() {
  case "$1" in
    frontend/core/*) echo frontend/core ;;
    */*) echo "${1%%/*}" ;;
    *) echo top ;;
  esac
}

bad=0
while IFS= read -r file; do
  from=$(folder_of "${file#src/}")
  [ "$from" = top ] && continue
  while IFS= read -r included; do
    to=$(folder_of "$included")
    [ "$to" = "$from" ] && continue
    if [ "$(rank_of "$to")" -ge "$(rank_of "$from")" ]; then
      echo "$file includes $included: $from may not include $to"
      bad=1
    fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done < <(git ls-files --cached --others --exclude-standard 'src/*.h' 'src/*.cpp')

if [ "$bad" -ne 0 ]; then
  exit 1
fi
echo "layers: every include in src/ points down"

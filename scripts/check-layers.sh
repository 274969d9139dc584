#!/usr/bin/env bash
# Lists every #include in src/ and in the game page's web/src/ that points from a folder to a
# folder above it, and fails if there is one. The folders, lowest first (folders on one line are
# side by side and include neither each other):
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
#   web (the page: the window's front end run by the browser)
# The headless runner is a driver of its own beside the front ends: none of them includes it.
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
    web) echo 10 ;;
    *) echo 99 ;;
  esac
}

# The folder a file or an included path belongs to: frontend/core is a folder of its own, and the
# page's files are the folder web.
folder_of() {
  case "$1" in
    frontend/core/*) echo frontend/core ;;
    web/src/*) echo web ;;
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
    # A name without a folder is a file beside the including one.
    [ "$to" = top ] || [ "$to" = "$from" ] && continue
    if [ "$(rank_of "$to")" -ge "$(rank_of "$from")" ]; then
      echo "$file includes $included: $from may not include $to"
      bad=1
    elif [ "$to" = headless ] && [ "$(rank_of "$from")" -ge "$(rank_of frontend/core)" ]; then
      echo "$file includes $included: the front ends may not include the headless runner"
      bad=1
    fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done < <(git ls-files --cached --others --exclude-standard 'src/*.h' 'src/*.cpp' 'web/src/*.h' \
  'web/src/*.cpp')

if [ "$bad" -ne 0 ]; then
  exit 1
fi
echo "layers: every include in src/ and web/src/ points down"

#!/usr/bin/env bash
# Installs those of the given Debian packages that are missing; LABEL starts its messages.
#
#   bash scripts/install-packages.sh LABEL PACKAGE...
#
# As root it installs them with apt-get, its output in build/logs, and prints one line with the
# time it took ("LABEL: packages ... 0.1 s"); otherwise (a fresh Debian may have no sudo) it prints
# the commands to run as root, with the same options, and fails.
set -euo pipefail
label=${1:?usage: install-packages.sh LABEL PACKAGE...}
shift
cd "$(dirname "$0")/.."
source scripts/common.sh
start=$(date +%s%N)

missing=()
for p in "$@"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "$label: packages ... $(seconds_since "$start") s (all installed)"
  exit 0
fi

options=(-y --no-install-recommends)
if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  stage "$label: packages, installing ${missing[*]}" "packages-${label// /-}" \
    sh -c 'apt-get update && apt-get install "$@"' apt-get "${options[@]}" "${missing[@]}"
else
  echo "$label: missing Debian packages. As root, run:"
  echo "  apt-get update && apt-get install ${options[*]} ${missing[*]}"
  exit 1
fi

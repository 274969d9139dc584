#!/usr/bin/env bash
# Installs those of the given Debian packages that are missing; LABEL starts its messages.
#
#   bash scripts/install-packages.sh LABEL PACKAGE...
#
# As root it installs them with apt-get; otherwise (a fresh Debian may have no sudo) it prints the
# commands to run as root, with the same options, and fails.
set -euo pipefail
label=${1:?usage: install-packages.sh LABEL PACKAGE...}
shift

missing=()
for p in "$@"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -gt 0 ] || exit 0

options=(-y --no-install-recommends)
if [ "$(id -u)" -eq 0 ]; then
  echo "$label: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -qq "${options[@]}" "${missing[@]}" >/dev/null
else
  echo "$label: missing Debian packages. As root, run:"
  echo "  apt-get update && apt-get install ${options[*]} ${missing[*]}"
  exit 1
fi

#!/usr/bin/env bash
# Installs the Debian packages Railflow needs to build, test and play. As root it installs what
# is missing with apt-get; otherwise it prints the command to run.
set -euo pipefail

packages=(
  cmake g++ make pkg-config clang
  libgtest-dev libgmock-dev libbenchmark-dev libglm-dev
  libsdl2-dev libimgui-dev libstb-dev libgl-dev libopengl-dev libegl-dev libgl1-mesa-dri
  xvfb xauth xdotool fonts-dejavu-core
  dpkg-dev appstream desktop-file-utils file
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
else
  echo "setup: missing Debian packages. Run:"
  echo "  sudo apt-get install -y ${missing[*]}"
  exit 1
fi

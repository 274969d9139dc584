#!/usr/bin/env bash
# Installs the Debian packages Railflow needs to build, test and play. As root it installs what
# is missing with apt-get; otherwise it prints the command to run as root.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake g++ make pkg-config clang clang-format git
  libgtest-dev libgmock-dev libbenchmark-dev libglm-dev
  libsqlite3-dev libsdl2-dev libimgui-dev libstb-dev libgl-dev libopengl-dev libegl-dev libgl1-mesa-dri
  xvfb xauth xdotool python3 fonts-dejavu-core
  dpkg-dev appstream desktop-file-utils file
)
bash scripts/install-packages.sh setup "${packages[@]}"

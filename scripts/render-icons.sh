#!/usr/bin/env bash
# Draws the game's PNG icons from its SVG (rsvg-convert, Debian package librsvg2-bin). Run it after
# changing packaging/icons/railflow.svg and commit the PNGs with it: the build only copies them.
set -euo pipefail
cd "$(dirname "$0")/.."

svg=packaging/icons/railflow.svg
for size in 16 24 32 48 64 128 256 512; do
  rsvg-convert --width "$size" --height "$size" "$svg" --output "packaging/icons/railflow-$size.png"
done

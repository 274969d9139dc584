#!/usr/bin/env bash
# Draws the web page's icons (rsvg-convert, Debian package librsvg2-bin; python3 for the .ico):
#  - packaging/icons/railflow-maskable-{192,512}.png from railflow-maskable.svg, for launchers that
#    cut their own shape;
#  - web/icons/railflow-192.png from railflow.svg, the size phones ask an installed page for;
#  - web/icons/favicon.ico holding the 16, 32 and 48 px PNGs of packaging/icons.
# Run it after changing either SVG and commit the results: the build only copies them.
set -euo pipefail
cd "$(dirname "$0")/../.."

icons=packaging/icons
for size in 192 512; do
  rsvg-convert --width "$size" --height "$size" "$icons/railflow-maskable.svg" \
    --output "$icons/railflow-maskable-$size.png"
done
rsvg-convert --width 192 --height 192 "$icons/railflow.svg" --output web/icons/railflow-192.png

# An .ico file may hold PNG images as they are: a header, one entry per image, then the images.
python3 - web/icons/favicon.ico "$icons"/railflow-{16,32,48}.png <<'PY'
import struct, sys

out, *pngs = sys.argv[1:]
images = [open(name, 'rb').read() for name in pngs]
header = struct.pack('<HHH', 0, 1, len(images))
offset = len(header) + 16 * len(images)
entries = b''
for image in images:
    width, height = struct.unpack('>II', image[16:24])
    entries += struct.pack('<BBBBHHII', width % 256, height % 256, 0, 0, 1, 32, len(image), offset)
    offset += len(image)
with open(out, 'wb') as ico:
    ico.write(header + entries + b''.join(images))
PY

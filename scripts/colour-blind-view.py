#!/usr/bin/env python3
"""Shows a screenshot as eyes with protanopia and deuteranopia see it.

Usage: colour-blind-view.py SHOT.png [--crop X Y W H] [--scale N]

Writes SHOT-protanopia.png and SHOT-deuteranopia.png beside the shot (and SHOT-zoom.png, the
crop as it is, when --crop or --scale is given): the full-severity matrices of Machado, Oliveira
and Fernandes (2009) applied in linear RGB. Plain Python, no packages: 8-bit RGB or RGBA PNGs.
"""
import argparse
import struct
import zlib

from screen_checks import read_png

PROTANOPIA = ((0.152286, 1.052583, -0.204868),
              (0.114503, 0.786281, 0.099216),
              (-0.003882, -0.048116, 1.051998))
DEUTERANOPIA = ((0.367322, 0.860646, -0.227968),
                (0.280085, 0.672501, 0.047413),
                (-0.011820, 0.042940, 0.968881))


def write_png(path, rows):
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in rows)

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        out.write(chunk(b"IEND", b""))


TO_LINEAR = [((v / 255) / 12.92 if v <= 10 else ((v / 255 + 0.055) / 1.055) ** 2.4)
             for v in range(256)]


def to_srgb(v):
    v = min(max(v, 0.0), 1.0)
    v = v * 12.92 if v <= 0.0031308 else 1.055 * v ** (1 / 2.4) - 0.055
    return int(round(v * 255))


def simulate(rows, m):
    cache = {}
    out = []
    for row in rows:
        line = []
        for px in row:
            seen = cache.get(px)
            if seen is None:
                r, g, b = (TO_LINEAR[v] for v in px)
                seen = tuple(to_srgb(m[i][0] * r + m[i][1] * g + m[i][2] * b) for i in range(3))
                cache[px] = seen
            line.append(seen)
        out.append(line)
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("shot")
    parser.add_argument("--crop", nargs=4, type=int, metavar=("X", "Y", "W", "H"))
    parser.add_argument("--scale", type=int, default=1)
    args = parser.parse_args()
    rows = read_png(args.shot)
    if args.crop:
        x, y, w, h = args.crop
        rows = [row[x:x + w] for row in rows[y:y + h]]
    if args.scale > 1:
        rows = [[px for px in row for _ in range(args.scale)] for row in rows
                for _ in range(args.scale)]
    stem = args.shot[:-4] if args.shot.endswith(".png") else args.shot
    if args.crop or args.scale > 1:
        write_png(stem + "-zoom.png", rows)
    for name, matrix in (("protanopia", PROTANOPIA), ("deuteranopia", DEUTERANOPIA)):
        write_png(f"{stem}-{name}.png", simulate(rows, matrix))
        print(f"{stem}-{name}.png")


if __name__ == "__main__":
    main()

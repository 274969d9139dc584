"""What the window showed and played, read back for its tests and tools: screenshots (8-bit RGB
or RGBA PNGs) and SDL's disk audio recordings. Plain Python, no packages."""
import math
import struct
import zlib

AUDIO_RATE = 48000


def _unfilter(line, previous, kind, channels):
    for i in range(len(line)):
        a = line[i - channels] if i >= channels else 0
        b = previous[i]
        c = previous[i - channels] if i >= channels else 0
        if kind == 1:
            line[i] = (line[i] + a) & 255
        elif kind == 2:
            line[i] = (line[i] + b) & 255
        elif kind == 3:
            line[i] = (line[i] + (a + b) // 2) & 255
        elif kind == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255


def read_png(path):
    """The picture's rows, top first, each a list of (r, g, b) pixels."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, width, height, channels = 8, b"", 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 6) and interlace == 0, "8-bit RGB(A) only"
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        _unfilter(line, previous, kind, channels)
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return rows


def left_channel(path):
    """The left channel of a 16-bit stereo recording (the game plays the same on both)."""
    raw = open(path, "rb").read()
    return struct.unpack("<%dh" % (len(raw) // 2), raw)[0::2]


def tone(samples, hertz, rate=AUDIO_RATE):
    """The strength of one frequency in a stretch of samples (Goertzel)."""
    k = 2.0 * math.cos(2.0 * math.pi * hertz / rate)
    a = b = 0.0
    for x in samples:
        a, b = x + k * a - b, a
    return math.sqrt(max(a * a + b * b - k * a * b, 0.0)) / len(samples)

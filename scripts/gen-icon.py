#!/usr/bin/env python3
"""Draws the program icon: a rolled list of items with a sword across it.

Writes, with the standard library only, at 16 x 16 and 32 x 32 pixels in 256 colours:
    resources/tallyforge.ico     both sizes, 8-bit with a transparency mask (for Windows)
    resources/tallyforge-16.png  palettised PNG with a transparent entry (for Qt)
    resources/tallyforge-32.png
The outputs are committed; the build never runs this script:

    python3 scripts/gen-icon.py [output-folder]

Each size is drawn on its own pixel grid rather than scaled, so the small one stays crisp.
"""

import math
import struct
import sys
import zlib
from pathlib import Path

# Entry 0 is the transparent one; the palette is padded with black to 256 entries.
COLOURS = [
    ("clear", (0, 0, 0)),
    ("outline", (52, 32, 18)),
    ("paper", (246, 232, 190)),
    ("paper_shade", (222, 196, 138)),
    ("roll", (214, 178, 110)),
    ("roll_light", (240, 214, 156)),
    ("ink", (92, 62, 40)),
    ("bullet", (190, 40, 40)),
    ("blade", (210, 216, 226)),
    ("blade_light", (250, 250, 255)),
    ("blade_outline", (60, 66, 84)),
    ("gold", (232, 184, 40)),
    ("grip", (110, 60, 28)),
]
INDEX = {name: i for i, (name, _) in enumerate(COLOURS)}


# The 16-pixel scroll, one letter a pixel; the sword is laid over it in draw_icon.
SMALL_KEYS = {".": "clear", "o": "outline", "p": "paper", "d": "paper_shade", "r": "roll",
              "l": "roll_light", "i": "ink", "b": "bullet"}
SMALL_SCROLL = [
    "................",
    ".oooooooooooooo.",
    "orlllllllllllllo",
    "orrrrrrrrrrrrrro",
    ".oooooooooooooo.",
    "..oppppppppppdo.",
    "..opbpiiiiiipdo.",
    "..oppppppppppdo.",
    "..opbpiiiiiipdo.",
    "..oppppppppppdo.",
    "..opbpiiiiippdo.",
    "..oppppppppppdo.",
    ".oooooooooooooo.",
    "orlllllllllllllo",
    "orrrrrrrrrrrrrro",
    ".oooooooooooooo.",
]


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def capsule(ax, ay, bx, by, r):
    def inside(x, y):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        return math.hypot(x - (ax + t * dx), y - (ay + t * dy)) <= r

    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


class Canvas:
    def __init__(self, size):
        self.size = size
        self.pixels = bytearray(size * size)

    def paint(self, shape, fill, outline=None):
        n = self.size
        for y in range(n):
            for x in range(n):
                if not shape(x, y):
                    continue
                edge = outline is not None and not (
                    shape(x - 1, y) and shape(x + 1, y) and shape(x, y - 1) and shape(x, y + 1)
                )
                self.pixels[y * n + x] = INDEX[outline if edge else fill]


def draw_icon(size):
    c = Canvas(size)
    if size == 32:
        c.paint(rect(6, 5, 25, 27), "paper", "outline")
        c.paint(rect(22, 7, 24, 25), "paper_shade")
        for y, end in ((10, 21), (14, 19), (18, 22), (22, 17)):
            c.paint(rect(9, y, 10, y + 1), "bullet")
            c.paint(rect(12, y, end, y + 1), "ink")
        for y in (4, 27):
            c.paint(union(rect(5, y - 2, 26, y + 2), ellipse(4, y, 2.5, 2.5),
                          ellipse(27, y, 2.5, 2.5)), "roll", "outline")
            c.paint(rect(6, y - 1, 25, y - 1), "roll_light")
        # The sword lies from the lower left corner up to the upper right.
        c.paint(capsule(13, 19, 29, 3, 1.9), "blade", "blade_outline")
        c.paint(capsule(15, 16, 27, 4, 0.5), "blade_light")
        c.paint(capsule(9, 17, 15, 23, 1.6), "gold", "outline")
        c.paint(capsule(5, 27, 11, 21, 1.4), "grip", "outline")
        c.paint(ellipse(4, 28, 2, 2), "gold", "outline")
    else:
        # At 16 pixels shapes blur into each other, so the small icon is set pixel by pixel:
        # the scroll from a map, the sword along the diagonal x + y = 15.5.
        for y, line in enumerate(SMALL_SCROLL):
            for x, key in enumerate(line):
                c.pixels[y * size + x] = INDEX[SMALL_KEYS[key]]
        blade = {14: "blade_outline", 15: "blade_light", 16: "blade", 17: "blade_outline"}
        for y in range(size):
            for x in range(size):
                colour = None
                if x + y in blade and x - y >= -6:
                    colour = blade[x + y]
                elif x - y == -7 and 2 <= x <= 6:
                    colour = "gold"  # the cross-guard
                elif x + y in (15, 16) and x - y <= -8:
                    colour = "grip"
                if colour:
                    c.pixels[y * size + x] = INDEX[colour]
        for x, y in ((1, 14), (1, 15), (0, 15)):
            c.pixels[y * size + x] = INDEX["gold"]  # the pommel
    return c


def palette_rgb():
    return [rgb for _, rgb in COLOURS] + [(0, 0, 0)] * (256 - len(COLOURS))


def png_bytes(canvas):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    n = canvas.size
    raw = b"".join(b"\x00" + bytes(canvas.pixels[y * n:(y + 1) * n]) for y in range(n))
    alpha = bytes([0] + [255] * 255)
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", n, n, 8, 3, 0, 0, 0))
            + chunk(b"PLTE", b"".join(bytes(rgb) for rgb in palette_rgb()))
            + chunk(b"tRNS", alpha)
            + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def ico_image(canvas):
    """One icon image: a BITMAPINFOHEADER of double height, the 8-bit colour rows and the
    1-bit mask rows, both bottom-up and padded to 4 bytes; the mask marks transparency."""
    n = canvas.size
    row = (n + 3) // 4 * 4
    mask_row = ((n + 31) // 32) * 4
    out = bytearray(struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 8, 0,
                                (row + mask_row) * n, 0, 0, 256, 0))
    for r, g, b in palette_rgb():
        out += bytes((b, g, r, 0))
    for y in range(n - 1, -1, -1):
        out += bytes(canvas.pixels[y * n:(y + 1) * n]) + bytes(row - n)
    for y in range(n - 1, -1, -1):
        bits = bytearray(mask_row)
        for x in range(n):
            if canvas.pixels[y * n + x] == INDEX["clear"]:
                bits[x // 8] |= 0x80 >> (x % 8)
        out += bits
    return bytes(out)


def ico_bytes(canvases):
    images = [ico_image(c) for c in canvases]
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for c, data in zip(canvases, images):
        # Colour count 0 means 256 in an icon directory entry.
        out += struct.pack("<BBBBHHII", c.size, c.size, 0, 0, 1, 8, len(data), offset)
        offset += len(data)
    for data in images:
        out += data
    return bytes(out)


def main():
    default = Path(__file__).resolve().parent.parent / "resources"
    folder = Path(sys.argv[1]) if len(sys.argv) > 1 else default
    icons = [draw_icon(16), draw_icon(32)]
    for c in icons:
        (folder / f"tallyforge-{c.size}.png").write_bytes(png_bytes(c))
    (folder / "tallyforge.ico").write_bytes(ico_bytes(icons))
    print(f"wrote tallyforge.ico, tallyforge-16.png and tallyforge-32.png in {folder}")


if __name__ == "__main__":
    main()

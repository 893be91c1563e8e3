#!/usr/bin/env python3
"""Draws the program icon: a rolled list of items with a sword across it.

Writes, with the standard library only:
    resources/tallyforge.ico      16 and 32 pixels, 8-bit with a transparency mask, and the
                                  theme sizes below as RGBA PNG images (Windows)
    resources/tallyforge-16.png   16 and 32 pixels, palettised with a transparent entry, in
    resources/tallyforge-32.png   256 colours like the executable's icon
    resources/tallyforge-48.png   48, 64, 128 and 256 pixels, RGBA, for the desktop's icon
    ...                           theme and for scaled screens
    resources/tallyforge.svg      the scalable icon
The outputs are committed; the build never runs this script:

    python3 scripts/gen-icon.py [output-folder]

The 16-pixel icon is set pixel by pixel, so it stays crisp. Everything larger comes from one
drawing on a 32-pixel design grid (DESIGN below): at 32 pixels one sample a pixel in the
palette's colours; above, several samples a pixel averaged into smooth edges; and as SVG.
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


# Shapes are plain tuples, so that one drawing gives both pixels and SVG. Coordinates are in
# design pixels whose centres are the integers: rect(x0, y0, x1, y1) covers the pixels x0..x1
# by y0..y1, both ends included.
def rect(x0, y0, x1, y1):
    return ("rect", x0, y0, x1, y1)


def ellipse(cx, cy, rx, ry):
    return ("ellipse", cx, cy, rx, ry)


def capsule(ax, ay, bx, by, r):
    """A thick line: every point within r of the segment a-b."""
    return ("capsule", ax, ay, bx, by, r)


def union(*shapes):
    return ("union",) + shapes


def inside(shape, x, y):
    kind = shape[0]
    if kind == "rect":
        _, x0, y0, x1, y1 = shape
        return x0 - 0.5 <= x <= x1 + 0.5 and y0 - 0.5 <= y <= y1 + 0.5
    if kind == "ellipse":
        _, cx, cy, rx, ry = shape
        return ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0
    if kind == "capsule":
        _, ax, ay, bx, by, r = shape
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        return math.hypot(x - (ax + t * dx), y - (ay + t * dy)) <= r
    return any(inside(part, x, y) for part in shape[1:])


# The 32-pixel drawing, painted in order: (shape, fill, outline or None). An outline colours
# the shape's border, where a point one design pixel away lies outside.
DESIGN = [(rect(6, 5, 25, 27), "paper", "outline"), (rect(22, 7, 24, 25), "paper_shade", None)]
for _y, _end in ((10, 21), (14, 19), (18, 22), (22, 17)):
    DESIGN += [(rect(9, _y, 10, _y + 1), "bullet", None), (rect(12, _y, _end, _y + 1), "ink", None)]
for _y in (4, 27):
    DESIGN += [(union(rect(5, _y - 2, 26, _y + 2), ellipse(4, _y, 2.5, 2.5),
                      ellipse(27, _y, 2.5, 2.5)), "roll", "outline"),
               (rect(6, _y - 1, 25, _y - 1), "roll_light", None)]
# The sword lies from the lower left corner up to the upper right.
DESIGN += [
    (capsule(13, 19, 29, 3, 1.9), "blade", "blade_outline"),
    (capsule(15, 16, 27, 4, 0.5), "blade_light", None),
    (capsule(9, 17, 15, 23, 1.6), "gold", "outline"),
    (capsule(5, 27, 11, 21, 1.4), "grip", "outline"),
    (ellipse(4, 28, 2, 2), "gold", "outline"),
]
DESIGN_SIZE = 32

# The sizes of the desktop's icon theme drawn from the design, smoothed.
THEME_SIZES = (48, 64, 128, 256)


class Canvas:
    """A square of palette indices, `size` pixels a side, showing the design grid."""

    def __init__(self, size, design_size=None):
        self.size = size
        self.scale = size / (design_size or size)
        self.pixels = bytearray(size * size)

    def design(self, pixel):
        return (pixel + 0.5) / self.scale - 0.5

    def paint(self, shape, fill, outline=None):
        n = self.size
        for py in range(n):
            y = self.design(py)
            for px in range(n):
                x = self.design(px)
                if not inside(shape, x, y):
                    continue
                edge = outline is not None and not (
                    inside(shape, x - 1, y) and inside(shape, x + 1, y)
                    and inside(shape, x, y - 1) and inside(shape, x, y + 1)
                )
                self.pixels[py * n + px] = INDEX[outline if edge else fill]


def draw_design(size):
    c = Canvas(size, DESIGN_SIZE)
    for shape, fill, outline in DESIGN:
        c.paint(shape, fill, outline)
    return c


def draw_icon(size):
    if size != 16:
        return draw_design(size)
    c = Canvas(size)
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


def draw_smooth(size, samples=4):
    """The design at `size` pixels with samples x samples points a pixel: RGBA rows, the
    colours averaged over the covered points, weighted by coverage."""
    fine = draw_design(size * samples)
    palette = palette_rgb()
    rows = []
    for y in range(size):
        row = bytearray()
        for x in range(size):
            r = g = b = covered = 0
            for sy in range(samples):
                start = (y * samples + sy) * fine.size + x * samples
                for index in fine.pixels[start:start + samples]:
                    if index != INDEX["clear"]:
                        pr, pg, pb = palette[index]
                        r, g, b, covered = r + pr, g + pg, b + pb, covered + 1
            if covered:
                row += bytes((round(r / covered), round(g / covered), round(b / covered),
                              round(255 * covered / samples ** 2)))
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return rows


def palette_rgb():
    return [rgb for _, rgb in COLOURS] + [(0, 0, 0)] * (256 - len(COLOURS))


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def rgba_png_bytes(size, rows):
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def svg_shape(shape, grow, colour):
    """SVG elements for a shape grown by `grow` design pixels (negative: shrunk). SVG pixels
    span [i, i + 1], so design centres move by half a pixel."""
    kind = shape[0]
    fill = "#%02x%02x%02x" % dict(COLOURS)[colour]
    if kind == "rect":
        _, x0, y0, x1, y1 = shape
        w, h = x1 - x0 + 1 + 2 * grow, y1 - y0 + 1 + 2 * grow
        if w <= 0 or h <= 0:
            return []
        return [f'<rect x="{x0 - grow:g}" y="{y0 - grow:g}" width="{w:g}" height="{h:g}" '
                f'fill="{fill}"/>']
    if kind == "ellipse":
        _, cx, cy, rx, ry = shape
        if rx + grow <= 0 or ry + grow <= 0:
            return []
        return [f'<ellipse cx="{cx + 0.5:g}" cy="{cy + 0.5:g}" rx="{rx + grow:g}" '
                f'ry="{ry + grow:g}" fill="{fill}"/>']
    if kind == "capsule":
        _, ax, ay, bx, by, r = shape
        if r + grow <= 0:
            return []
        return [f'<line x1="{ax + 0.5:g}" y1="{ay + 0.5:g}" x2="{bx + 0.5:g}" y2="{by + 0.5:g}" '
                f'stroke="{fill}" stroke-width="{2 * (r + grow):g}" stroke-linecap="round"/>']
    return [element for part in shape[1:] for element in svg_shape(part, grow, colour)]


def svg_text():
    """The design as SVG: an outlined shape is drawn whole in its outline colour, then shrunk
    by the outline's width in its fill colour."""
    elements = []
    for shape, fill, outline in DESIGN:
        if outline is None:
            elements += svg_shape(shape, 0, fill)
        else:
            elements += svg_shape(shape, 0, outline) + svg_shape(shape, -1, fill)
    body = "\n  ".join(elements)
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{DESIGN_SIZE}" '
            f'height="{DESIGN_SIZE}" viewBox="0 0 {DESIGN_SIZE} {DESIGN_SIZE}">\n'
            f'  <title>Tallyforge</title>\n  {body}\n</svg>\n')


def png_bytes(canvas):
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


def ico_bytes(canvases, larger):
    """The icon file: the 256-colour bitmaps of `canvases`, then `larger`, pairs of a size and
    its PNG bytes, which Windows takes as they are (a size of 256 is written as 0)."""
    entries = [(c.size, 8, ico_image(c)) for c in canvases]
    entries += [(size, 32, png) for size, png in larger]
    out = bytearray(struct.pack("<HHH", 0, 1, len(entries)))
    offset = 6 + 16 * len(entries)
    for size, bits, data in entries:
        # Colour count 0 means 256 (or more) in an icon directory entry.
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, bits, len(data), offset)
        offset += len(data)
    for _, _, data in entries:
        out += data
    return bytes(out)


def main():
    default = Path(__file__).resolve().parent.parent / "resources"
    folder = Path(sys.argv[1]) if len(sys.argv) > 1 else default
    icons = [draw_icon(16), draw_icon(32)]
    for c in icons:
        (folder / f"tallyforge-{c.size}.png").write_bytes(png_bytes(c))
    larger = [(size, rgba_png_bytes(size, draw_smooth(size))) for size in THEME_SIZES]
    for size, png in larger:
        (folder / f"tallyforge-{size}.png").write_bytes(png)
    (folder / "tallyforge.ico").write_bytes(ico_bytes(icons, larger))
    (folder / "tallyforge.svg").write_text(svg_text())
    print(f"wrote tallyforge.ico, tallyforge.svg and tallyforge-<size>.png in {folder}")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Draws the figure behind the equipment place boxes: resources/figure.bmp and its drawings
for screens that scale the window.

figure.bmp is 174 x 129 pixels, an 8-bit palettised BMP written byte by byte with the standard
library only. The same shapes are drawn again on finer pixel grids for 125 %, 150 %, 175 %,
200 %, 250 % and 300 % (figure@1.25x.bmp ... figure@3x.bmp), with the same palette and no smoothing, so that a
scaled window shows a sharp figure instead of an enlarged, blurred one. The outputs are
committed; the build never runs this script. Rerun it after changing the drawing:

    python3 scripts/gen-figure.py [output-folder]

The place boxes stand over the picture at fixed spots (group-box position minus (6, 14) gives
the bitmap pixel), so every part below is placed around the box it has to carry:

    hair 74..85 x 3..17      eye band 60..71 x 22..36   mouth 66..77 x 38..52
    sword 26..37 x 43..57    shield 130..141 x 43..57   arrow 154..165 x 25..39
    shirt 76..87 x 63..77    cape 110..121 x 90..104    shoe 61..72 x 113..127
    ring L 10..21 x 107..121 ring R 146..157 x 107..121
    disabled boxes 2..13 x 3..81: nothing is drawn there.
"""

import math
import struct
import sys
from pathlib import Path

WIDTH, HEIGHT = 174, 129

# The scales drawn besides 1: the usual desktop scale steps. A finer drawing has the size Qt
# asks for at that scale (QSize times the ratio, halves rounded up), so it is drawn unscaled.
SCALES = (1.25, 1.5, 1.75, 2, 2.5, 3)

# Named colours; the palette is padded with black to the full 256 entries.
COLOURS = [
    ("background", (239, 239, 239)),
    ("outline", (28, 24, 30)),
    ("skin", (246, 204, 164)),
    ("skin_shade", (222, 170, 128)),
    ("hair", (138, 78, 32)),
    ("hair_light", (184, 118, 52)),
    ("band", (132, 134, 142)),
    ("band_light", (176, 178, 186)),
    ("band_dark", (84, 86, 96)),
    ("mouth", (178, 36, 42)),
    ("shirt", (62, 164, 72)),
    ("shirt_shade", (38, 120, 52)),
    ("shirt_light", (120, 204, 120)),
    ("cape", (200, 36, 40)),
    ("cape_shade", (140, 20, 28)),
    ("trousers", (46, 52, 82)),
    ("trousers_light", (74, 82, 118)),
    ("shoe", (22, 22, 24)),
    ("shoe_light", (92, 92, 100)),
    ("belt", (104, 62, 28)),
    ("gold", (230, 186, 48)),
    ("gold_shade", (170, 126, 24)),
    ("gold_light", (252, 232, 140)),
    ("blade", (206, 212, 222)),
    ("blade_light", (246, 248, 252)),
    ("blade_shade", (140, 148, 162)),
    ("grip", (96, 56, 30)),
    ("shield", (46, 88, 172)),
    ("shield_light", (92, 136, 214)),
    ("emblem", (244, 240, 224)),
    ("shaft", (150, 102, 54)),
    ("steel", (150, 156, 170)),
    ("feather", (220, 60, 50)),
    ("feather_light", (250, 246, 236)),
    ("gem_red", (214, 30, 60)),
    ("gem_blue", (40, 120, 220)),
    ("white", (255, 255, 255)),
]
INDEX = {name: i for i, (name, _) in enumerate(COLOURS)}


# Shapes are predicates over positions in design pixels, whose centres are the integers; a
# finer canvas asks them at fractional positions. Combinators build the harder outlines.
def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def rect(x0, y0, x1, y1):
    """The pixels x0..x1 by y0..y1, both ends included, as one area without gaps."""
    return lambda x, y: x0 - 0.5 <= x <= x1 + 0.5 and y0 - 0.5 <= y <= y1 + 0.5


def polygon(points):
    def inside(x, y):
        px, py = x + 0.5, y + 0.5
        hit = False
        n = len(points)
        for i in range(n):
            (ax, ay), (bx, by) = points[i], points[(i + 1) % n]
            if (ay > py) != (by > py):
                cross = ax + (py - ay) * (bx - ax) / (by - ay)
                if px < cross:
                    hit = not hit
        return hit

    return inside


def capsule(ax, ay, bx, by, r):
    """A thick line: every pixel within r of the segment a-b."""

    def inside(x, y):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        return math.hypot(x - (ax + t * dx), y - (ay + t * dy)) <= r

    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def intersect(*shapes):
    return lambda x, y: all(s(x, y) for s in shapes)


def minus(shape, hole):
    return lambda x, y: shape(x, y) and not hole(x, y)


def scaled(length, scale):
    return int(length * scale + 0.5)


class Canvas:
    """A pixel grid `scale` times finer than the design; each pixel takes the colour of the
    shape at its centre, in design coordinates."""

    def __init__(self, width, height, background, scale=1):
        self.scale = scale
        self.width, self.height = scaled(width, scale), scaled(height, scale)
        self.pixels = bytearray([INDEX[background]]) * (self.width * self.height)

    def design(self, pixel):
        return (pixel + 0.5) / self.scale - 0.5

    def paint(self, shape, fill, outline="outline"):
        """Fills the shape; with an outline, its border (where a point one design pixel away
        lies outside) takes the outline colour, which gives every part the cartoon's dark
        contour, one design pixel wide at every scale."""
        for py in range(self.height):
            y = self.design(py)
            for px in range(self.width):
                x = self.design(px)
                if not shape(x, y):
                    continue
                edge = outline is not None and not (
                    shape(x - 1, y) and shape(x + 1, y) and shape(x, y - 1) and shape(x, y + 1)
                )
                self.pixels[py * self.width + px] = INDEX[outline if edge else fill]

    def set(self, x, y, colour):
        """One design pixel."""
        self.paint(rect(x, y, x, y), colour, None)


def draw_figure(scale=1):
    c = Canvas(WIDTH, HEIGHT, "background", scale)

    # The arrow at the upper right, pointing up.
    c.paint(rect(157, 14, 162, 52), "shaft")
    c.paint(rect(159, 16, 159, 50), "gold_light", None)
    c.paint(polygon([(151, 52), (157, 46), (157, 58), (151, 64)]), "feather")
    c.paint(polygon([(169, 52), (163, 46), (163, 58), (169, 64)]), "feather")
    c.paint(polygon([(160, 1), (170, 17), (150, 17)]), "steel")
    c.paint(capsule(155, 14, 159, 6, 0.7), "blade_light", None)

    # The cape behind the body, flaring out more to the right as if caught by the wind.
    cape = polygon([(60, 54), (104, 54), (141, 119), (128, 114), (114, 120), (98, 114),
                    (80, 119), (62, 114), (44, 119)])
    c.paint(cape, "cape")
    c.paint(intersect(cape, capsule(112, 70, 130, 112, 2.2)), "cape_shade", None)
    c.paint(intersect(cape, capsule(54, 76, 50, 112, 1.8)), "cape_shade", None)

    # Trousers and shoes.
    trousers = union(rect(62, 96, 100, 104),
                     polygon([(62, 100), (79, 100), (78, 118), (63, 118)]),
                     polygon([(83, 100), (100, 100), (99, 118), (84, 118)]))
    c.paint(trousers, "trousers")
    c.paint(rect(66, 104, 67, 114), "trousers_light", None)
    c.paint(rect(87, 104, 88, 114), "trousers_light", None)
    for shoe in (union(rect(62, 114, 78, 124), ellipse(64, 123, 10.5, 5.8)),
                 union(rect(84, 114, 100, 124), ellipse(98, 123, 10.5, 5.8))):
        c.paint(intersect(shoe, rect(0, 0, WIDTH, HEIGHT - 1)), "shoe")
    c.paint(capsule(58, 121, 63, 119, 0.6), "shoe_light", None)
    c.paint(capsule(99, 119, 104, 121, 0.6), "shoe_light", None)

    # The shirt, with a belt across the waist.
    shirt = polygon([(58, 55), (106, 55), (111, 66), (103, 100), (61, 100), (53, 66)])
    c.paint(shirt, "shirt")
    c.paint(intersect(shirt, polygon([(97, 58), (106, 58), (109, 66), (101, 98), (95, 98)])),
            "shirt_shade", None)
    c.paint(intersect(shirt, polygon([(60, 58), (64, 58), (64, 96), (60, 96), (57, 66)])),
            "shirt_light", None)
    c.paint(polygon([(70, 55), (86, 55), (78, 64)]), "shirt_shade")
    c.paint(rect(61, 95, 103, 100), "belt")
    c.paint(rect(78, 94, 85, 101), "gold")

    # The arm on the right of the picture holds the shield; the hand is behind it.
    c.paint(capsule(106, 62, 122, 70, 6), "shirt")

    # The arm on the left of the picture reaches down to the sword's grip.
    c.paint(capsule(57, 62, 45, 78, 6), "shirt")
    c.paint(capsule(45, 78, 37, 84, 5), "skin")

    # The sword, point up, held on the left of the picture.
    blade = polygon([(32.5, 3), (37, 12), (37, 77), (28, 77), (28, 12)])
    c.paint(blade, "blade")
    c.paint(polygon([(32.5, 7), (33.5, 12), (33.5, 74), (32.5, 74)]), "blade_light", None)
    c.paint(polygon([(34.5, 12), (35.5, 14), (35.5, 75), (34.5, 75)]), "blade_shade", None)
    c.paint(rect(30, 80, 35, 94), "grip")
    c.paint(union(rect(20, 76, 45, 80), ellipse(20, 78, 3, 3), ellipse(45, 78, 3, 3)), "gold")
    c.paint(rect(24, 77, 41, 77), "gold_light", None)
    c.paint(ellipse(32.5, 96, 4, 3.2), "gold")
    c.paint(ellipse(33, 86, 6.5, 5.5), "skin")
    c.paint(rect(29, 85, 37, 85), "skin_shade", None)

    # The shield on the right of the picture: a heater shape with a cross.
    shield = union(rect(119, 30, 153, 60), intersect(ellipse(136, 60, 17, 26), rect(0, 60, 200, 90)))
    c.paint(shield, "gold")
    inner = union(rect(123, 34, 149, 60), intersect(ellipse(136, 60, 13, 21), rect(0, 60, 200, 90)))
    c.paint(inner, "shield", "gold_shade")
    c.paint(intersect(inner, polygon([(124, 35), (134, 35), (124, 52)])), "shield_light", None)
    c.paint(union(rect(133, 38, 139, 76), rect(126, 47, 146, 53)), "emblem")

    # The neck, ears and head.
    c.paint(rect(68, 48, 80, 58), "skin")
    c.paint(rect(69, 53, 79, 55), "skin_shade", None)
    c.paint(ellipse(56, 35, 4, 6), "skin")
    c.paint(ellipse(92, 35, 4, 6), "skin")
    c.paint(ellipse(74, 32, 18, 22), "skin")

    # Hair on top of the head, with a few tufts standing up.
    hair = union(
        intersect(ellipse(74, 22, 21, 20), rect(0, 0, 200, 21)),
        polygon([(55, 22), (58, 12), (60, 26)]),
        polygon([(93, 22), (90, 12), (88, 26)]),
        polygon([(60, 9), (62, 0), (68, 5)]),
        polygon([(68, 5), (72, 0), (77, 4)]),
        polygon([(77, 4), (82, 0), (85, 5)]),
        polygon([(84, 5), (90, 1), (89, 10)]),
    )
    c.paint(hair, "hair")
    c.paint(intersect(hair, capsule(64, 10, 72, 6, 1.5)), "hair_light", None)
    c.paint(intersect(hair, capsule(80, 8, 86, 12, 1.2)), "hair_light", None)

    # The grey band across the eyes, with two slits to see through.
    c.paint(rect(52, 22, 96, 33), "band")
    c.paint(rect(53, 23, 95, 24), "band_light", None)
    c.paint(rect(53, 32, 95, 32), "band_dark", None)
    c.paint(ellipse(65, 28, 4.5, 1.6), "outline", None)
    c.paint(ellipse(83, 28, 4.5, 1.6), "outline", None)

    # Nose and mouth.
    c.paint(rect(73, 36, 75, 39), "skin_shade", None)
    c.paint(intersect(ellipse(73, 43, 8, 5.5), rect(0, 43, 200, 60)), "mouth")
    c.paint(rect(69, 44, 77, 44), "white", None)

    # A ring near each lower corner: a gold band with a stone on top.
    for cx, gem in ((16, "gem_red"), (152, "gem_blue")):
        c.paint(minus(ellipse(cx, 116, 6.5, 6), ellipse(cx, 116, 3.2, 2.8)), "gold")
        c.paint(ellipse(cx - 3, 114, 0.9, 1.6), "gold_light", None)
        c.paint(ellipse(cx, 108, 3.5, 3.2), gem)
        c.set(cx - 1, 107, "white")
    return c


def bmp_bytes(canvas):
    """An uncompressed 8-bit BMP with a 256-entry palette, rows bottom-up, padded to 4 bytes."""
    palette = [rgb for _, rgb in COLOURS] + [(0, 0, 0)] * (256 - len(COLOURS))
    row_size = (canvas.width + 3) // 4 * 4
    image_size = row_size * canvas.height
    offset = 14 + 40 + 256 * 4
    out = bytearray()
    out += struct.pack("<2sIHHI", b"BM", offset + image_size, 0, 0, offset)
    # 3780 pixels per metre is 96 dots per inch, the design's resolution.
    density = scaled(3780, canvas.scale)
    out += struct.pack("<IiiHHIIiiII", 40, canvas.width, canvas.height, 1, 8, 0, image_size,
                       density, density, 256, 0)
    for r, g, b in palette:
        out += bytes((b, g, r, 0))
    padding = bytes(row_size - canvas.width)
    for y in range(canvas.height - 1, -1, -1):
        start = y * canvas.width
        out += canvas.pixels[start:start + canvas.width] + padding
    return bytes(out)


def file_name(scale):
    return "figure.bmp" if scale == 1 else f"figure@{scale:g}x.bmp"


def main():
    default = Path(__file__).resolve().parent.parent / "resources"
    folder = Path(sys.argv[1]) if len(sys.argv) > 1 else default
    assert len(COLOURS) <= 256
    for scale in (1,) + SCALES:
        target = folder / file_name(scale)
        target.write_bytes(bmp_bytes(draw_figure(scale)))
        print(f"wrote {target}")


if __name__ == "__main__":
    main()

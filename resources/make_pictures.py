#!/usr/bin/env python3
"""Draws Duskwatch's pictures and writes them into resources/:

  duskwatch.ico            the program icon (IDI_MAIN): a pale crescent moon and one star on a
                           night-blue disc with a dark rim; 16x16 and 32x32 in 16 colours (the
                           VGA palette, transparency from the AND mask) for 16-colour displays
                           and the classic tray, 16x16, 32x32 and 48x48 in 32 bits with alpha
  logo.ico                 the settings window's logo (32 x 32, 48 x 48, 64 x 64, 256 colours)
  glyph_<action>.bmp       the tray menu's 16 x 16, 24-bit glyphs; magenta (255, 0, 255) is
                           the transparent colour, which the program turns into alpha

Every picture is drawn from simple shapes with 4 x 4 supersampling, so the script needs nothing
beyond Python's standard library, and its output is deterministic: the committed files change
only when a drawing here does. Run it again after changing a drawing; `make test` checks that
the committed files are what it writes.

Usage: make_pictures.py [DIR]     writes the pictures into DIR (default: resources/)
       make_pictures.py --check   exits 1, naming them, when committed pictures differ
"""

import filecmp
import math
import os
import struct
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SS = 4  # supersampling per axis


def samples(i, j):
    """The SS x SS sample points of pixel (i, j), in pixel units, row by row."""
    return [(i + (sx + 0.5) / SS, j + (sy + 0.5) / SS) for sy in range(SS) for sx in range(SS)]


# ---- The program icon: layers of circles, a majority colour for 16 colours -------------------

# The 16-colour VGA palette in the order Windows uses, as (r, g, b).
VGA = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
VGA_BLACK, VGA_NAVY, VGA_YELLOW, VGA_WHITE = 0, 4, 11, 15

# Layers from bottom to top; None = transparent. Each layer: palette index for 16 colours.
LAYER_NONE, LAYER_RIM, LAYER_SKY, LAYER_MOON, LAYER_STAR = range(5)
LAYER_INDEX = {LAYER_NONE: None, LAYER_RIM: VGA_BLACK, LAYER_SKY: VGA_NAVY,
               LAYER_MOON: VGA_YELLOW, LAYER_STAR: VGA_WHITE}


def inside(x, y, cx, cy, r):
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def layer_at(x, y):
    """The topmost shape at (x, y), coordinates in [0, 1) with y going down."""
    if not inside(x, y, 0.5, 0.5, 0.48):
        return LAYER_NONE
    if inside(x, y, 0.44, 0.46, 0.29) and not inside(x, y, 0.57, 0.36, 0.25):
        return LAYER_MOON
    if inside(x, y, 0.72, 0.70, 0.075):
        return LAYER_STAR
    if inside(x, y, 0.5, 0.5, 0.42):
        return LAYER_SKY
    return LAYER_RIM


def true_colour(layer, y):
    """RGB of a layer in the 32-bit images; the sky fades from night blue to dusk violet."""
    if layer == LAYER_SKY:
        t = min(max(y, 0.0), 1.0)
        return (int(20 + 70 * t), int(30 + 10 * t), int(110 + 30 * t))
    if layer == LAYER_MOON:
        return (255, 236, 140)
    if layer == LAYER_STAR:
        return (255, 255, 255)
    return (12, 14, 40)


def render(size):
    """Per pixel: (majority layer, (r, g, b, a) averaged over the subsamples)."""
    pixels = []
    for py in range(size):
        row = []
        for px in range(size):
            counts = {}
            acc = [0.0, 0.0, 0.0, 0.0]
            for sample_x, sample_y in samples(px, py):
                x, y = sample_x / size, sample_y / size
                layer = layer_at(x, y)
                counts[layer] = counts.get(layer, 0) + 1
                if layer != LAYER_NONE:
                    r, g, b = true_colour(layer, y)
                    acc[0] += r
                    acc[1] += g
                    acc[2] += b
                    acc[3] += 1
            majority = max(sorted(counts), key=lambda k: counts[k])
            if acc[3]:
                rgba = (round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]),
                        round(255 * acc[3] / (SS * SS)))
            else:
                rgba = (0, 0, 0, 0)
            row.append((majority, rgba))
        pixels.append(row)
    return pixels


# ---- The tray pictures: shapes painted on an RGBA canvas -------------------------------------

KEY = (255, 0, 255)
# Edge pixels of the glyphs are blended over the usual light menu colour, so the anti-aliased
# rim looks right on the light menus of every Windows version.
MENU_FACE = (240, 240, 240)


class Canvas:
    """RGBA float canvas; shapes are painted with coverage-based anti-aliasing."""

    def __init__(self, size):
        self.size = size
        self.px = [[(0.0, 0.0, 0.0, 0.0) for _ in range(size)] for _ in range(size)]

    def paint(self, inside, colour, alpha=1.0):
        """inside(x, y) -> bool in picture coordinates (pixel centres at i + 0.5)."""
        n = self.size
        for j in range(n):
            for i in range(n):
                hits = sum(1 for x, y in samples(i, j) if inside(x, y))
                if not hits:
                    continue
                a = alpha * hits / (SS * SS)
                col = colour(i + 0.5, j + 0.5) if callable(colour) else colour
                r, g, b, da = self.px[j][i]
                out_a = a + da * (1 - a)
                if out_a <= 0:
                    continue

                def mix(c, d):
                    return (c * a + d * da * (1 - a)) / out_a
                self.px[j][i] = (mix(col[0], r), mix(col[1], g), mix(col[2], b), out_a)

    def over(self, background):
        """Rows of (r, g, b) with the picture composed over a plain background."""
        rows = []
        for row in self.px:
            out = []
            for r, g, b, a in row:
                out.append(tuple(int(round(c * a + bg * (1 - a))) for c, bg in zip((r, g, b), background)))
            rows.append(out)
        return rows


# Shapes, in picture units; s scales a 16-unit design to the canvas.
def disc(cx, cy, rad):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= rad * rad


def ring(cx, cy, r_in, r_out, gap_from=None, gap_to=None):
    def inside(x, y):
        d2 = (x - cx) ** 2 + (y - cy) ** 2
        if not (r_in * r_in <= d2 <= r_out * r_out):
            return False
        if gap_from is None:
            return True
        ang = math.degrees(math.atan2(x - cx, -(y - cy))) % 360  # 0 = up, clockwise
        return not (gap_from <= ang <= gap_to or gap_from <= ang + 360 <= gap_to)
    return inside


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def rounded(x0, y0, x1, y1, rad):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + rad), x1 - rad)
        cy = min(max(y, y0 + rad), y1 - rad)
        return (x - cx) ** 2 + (y - cy) ** 2 <= rad * rad
    return inside


def segment(x0, y0, x1, y1, width):
    def inside(x, y):
        dx, dy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
        px, py = x0 + t * dx, y0 + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= (width / 2) ** 2
    return inside


def polygon(points):
    def inside(x, y):
        hit = False
        n = len(points)
        for k in range(n):
            (xa, ya), (xb, yb) = points[k], points[(k + 1) % n]
            if (ya > y) != (yb > y) and x < (xb - xa) * (y - ya) / (yb - ya) + xa:
                hit = not hit
        return hit
    return inside


def minus(a, b):
    return lambda x, y: a(x, y) and not b(x, y)


def scaled(shape_fn, s):
    return lambda x, y: shape_fn(x / s, y / s)


# Colours
NAVY = (24, 40, 96)
DUSK_TOP = (46, 52, 120)
DUSK_LOW = (196, 96, 64)
MOON = (250, 214, 92)
RED = (200, 40, 36)
RED_DARK = (130, 20, 20)
GREEN = (40, 150, 60)
BLUE = (50, 110, 200)
ICE = (120, 180, 240)
STEEL = (110, 116, 128)
GOLD = (214, 160, 40)
WHITE = (255, 255, 255)
GREY = (90, 90, 90)


def power_symbol(c, colour, s=1.0, cx=8, cy=8.5, r=5.2, w=1.9):
    c.paint(scaled(ring(cx, cy, r - w, r, 325, 395), s), colour)
    c.paint(scaled(segment(cx, cy - r - 0.6, cx, cy - 0.8, w), s), colour)


def glyph_logoff():
    c = Canvas(16)
    # An open door with an arrow leaving it.
    c.paint(rect(2, 1.5, 9, 14.5), STEEL)
    c.paint(polygon([(2.6, 2.2), (7.6, 3.4), (7.6, 15.0), (2.6, 13.8)]), (150, 96, 52))
    c.paint(disc(6.3, 9, 0.7), GOLD)
    c.paint(segment(8.5, 8, 13.2, 8, 2.0), GREEN)
    c.paint(polygon([(11.2, 4.6), (15.2, 8), (11.2, 11.4)]), GREEN)
    return c


def glyph_lock():
    c = Canvas(16)
    c.paint(ring(8, 6.2, 2.4, 4.0, 90, 270), GREY)
    c.paint(rect(4.0, 6.2, 5.6, 8), GREY)
    c.paint(rect(10.4, 6.2, 12.0, 8), GREY)
    c.paint(rounded(2.5, 7.5, 13.5, 15, 1.4), GOLD)
    c.paint(rounded(3.3, 8.2, 12.7, 9.2, 0.5), (245, 205, 110))
    c.paint(disc(8, 10.8, 1.3), (90, 60, 10))
    c.paint(rect(7.4, 11, 8.6, 13.2), (90, 60, 10))
    return c


def glyph_reboot():
    c = Canvas(16)
    c.paint(ring(8, 8.5, 3.6, 5.8, 20, 75), GREEN)
    c.paint(polygon([(9.0, 0.6), (14.2, 3.9), (8.6, 6.6)]), GREEN)
    return c


def glyph_poweroff():
    c = Canvas(16)
    # A mains plug: the power is cut.
    c.paint(rounded(3.5, 5, 12.5, 11.5, 1.8), STEEL)
    c.paint(rect(5.2, 1, 6.8, 5.2), GREY)
    c.paint(rect(9.2, 1, 10.8, 5.2), GREY)
    c.paint(rect(7.0, 11.2, 9.0, 15.2), (60, 60, 60))
    c.paint(segment(2, 14, 14, 2, 1.8), RED)
    return c


def glyph_shutdown():
    c = Canvas(16)
    c.paint(disc(8, 8, 7.4), RED)
    power_symbol(c, WHITE, cx=8, cy=8.4, r=4.4, w=1.6)
    return c


def glyph_suspend():
    c = Canvas(16)
    c.paint(minus(disc(7.5, 8, 6.6), disc(10.8, 5.8, 5.6)), MOON)
    c.paint(disc(12.2, 11.5, 0.9), MOON)
    c.paint(disc(13.6, 8.4, 0.6), MOON)
    return c


def glyph_hibernate():
    c = Canvas(16)
    for k in range(3):
        a = math.radians(k * 60)
        dx, dy = 6.6 * math.sin(a), 6.6 * math.cos(a)
        c.paint(segment(8 - dx, 8 - dy, 8 + dx, 8 + dy, 1.6), BLUE)
        for sgn in (1, -1):
            bx, by = 8 + sgn * dx * 0.62, 8 + sgn * dy * 0.62
            for turn in (-50, 50):
                b = a + math.radians(turn) + (math.pi if sgn < 0 else 0)
                c.paint(segment(bx, by, bx + 2.4 * math.sin(b), by + 2.4 * math.cos(b), 1.3), BLUE)
    c.paint(disc(8, 8, 1.6), ICE)
    return c


def logo(size):
    """Dusk over a horizon, a crescent moon, and the power symbol: the watch at dusk."""
    s = size / 32.0
    c = Canvas(size)

    def sky(x, y):
        t = min(1.0, max(0.0, (y / s - 4) / 24))
        return tuple(DUSK_TOP[k] + (DUSK_LOW[k] - DUSK_TOP[k]) * t for k in range(3))
    c.paint(scaled(disc(16, 16, 14.6), s), sky)
    c.paint(scaled(ring(16, 16, 14.0, 15.4), s), NAVY)
    c.paint(scaled(minus(disc(11, 11, 5.4), disc(13.6, 9.0, 4.6)), s), MOON)
    power_symbol(c, WHITE, s=s, cx=18.5, cy=18.5, r=7.2, w=2.4)
    return c


# ---- Writers ----------------------------------------------------------------------------------

def padded(row_bytes):
    return row_bytes + b"\0" * (-len(row_bytes) % 4)


def and_mask(pixels, transparent):
    """The 1-bit AND mask, bottom-up, rows padded to 4 bytes: 1 where the pixel is clear."""
    rows = []
    size = len(pixels)
    for py in reversed(range(size)):
        bits = bytearray((size + 7) // 8)
        for px in range(size):
            if transparent(pixels[py][px]):
                bits[px // 8] |= 0x80 >> (px % 8)
        rows.append(padded(bytes(bits)))
    return b"".join(rows)


def bitmap_header(size, bits, image_bytes, colours):
    # Height counts the XOR image and the AND mask together, as icons require.
    return struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0, image_bytes, 0, 0,
                       colours, 0)


def image_4bpp(size):
    pixels = render(size)
    xor_rows = []
    for py in reversed(range(size)):
        nibbles = [LAYER_INDEX[pixels[py][px][0]] or 0 for px in range(size)]
        row = bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, size, 2))
        xor_rows.append(padded(row))
    xor = b"".join(xor_rows)
    mask = and_mask(pixels, lambda p: p[0] == LAYER_NONE)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in VGA)
    return bitmap_header(size, 4, len(xor) + len(mask), 16) + palette + xor + mask


def image_32bpp(size):
    pixels = render(size)
    xor_rows = []
    for py in reversed(range(size)):
        row = b""
        for px in range(size):
            r, g, b, a = pixels[py][px][1]
            # Premultiplication is not used in icons: colour and alpha are stored as they are.
            row += struct.pack("<BBBB", b, g, r, a)
        xor_rows.append(row)
    xor = b"".join(xor_rows)
    mask = and_mask(pixels, lambda p: p[1][3] == 0)
    return bitmap_header(size, 32, len(xor) + len(mask), 0) + xor + mask


def image_8bpp(canvas):
    n = canvas.size
    # 256-colour icons have a 1-bit mask: a pixel is opaque from half coverage on, and its
    # colour is the shape's colour composed over the window face so the rim stays soft.
    face = (236, 233, 216)
    rows = []
    for row in canvas.px:
        out = []
        for r, g, b, a in row:
            if a < 0.5:
                out.append((0, 0, 0, 0))
            else:
                out.append(tuple(int(round(c * a + f * (1 - a))) for c, f in zip((r, g, b), face)) + (1,))
        rows.append(out)
    palette, idx = palettize(rows)
    xor = b"".join(padded(bytes(row)) for row in reversed(idx))
    mask = and_mask(rows, lambda p: not p[3])
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    return bitmap_header(n, 8, len(xor) + len(mask), 256) + pal + xor + mask


def palettize(rgba_rows):
    """A 256-entry palette for one picture (popular colours, then nearest match)."""
    counts = {}
    for row in rgba_rows:
        for px in row:
            if px[3]:
                counts[px[:3]] = counts.get(px[:3], 0) + 1
    palette = [c for c, _ in sorted(counts.items(), key=lambda kv: (-kv[1], kv[0]))][:255]
    palette.insert(0, (0, 0, 0))
    while len(palette) < 256:
        palette.append((0, 0, 0))

    def nearest(c):
        return min(range(1, 256), key=lambda k: sum((a - b) ** 2 for a, b in zip(c, palette[k])))
    cache = {}
    indices = []
    for row in rgba_rows:
        out = []
        for px in row:
            if not px[3]:
                out.append(0)
            else:
                if px[:3] not in cache:
                    cache[px[:3]] = nearest(px[:3])
                out.append(cache[px[:3]])
        indices.append(out)
    return palette, indices


def icon_file(images):
    """images: list of (size, bits, colour count, bytes)."""
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    data = b""
    for size, bits, colours, image in images:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, colours, 0, 1, bits,
                               len(image), offset + len(data))
        data += image
    return header + entries + data


def write_bmp24(path, rows):
    h, w = len(rows), len(rows[0])
    stride = (w * 3 + 3) & ~3
    data = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        data += line + bytes(stride - len(line))
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def write(out):
    """Writes every picture into the directory `out`."""
    images = [
        (16, 4, 16, image_4bpp(16)),
        (32, 4, 16, image_4bpp(32)),
        (16, 32, 0, image_32bpp(16)),
        (32, 32, 0, image_32bpp(32)),
        (48, 32, 0, image_32bpp(48)),
    ]
    with open(os.path.join(out, "duskwatch.ico"), "wb") as f:
        f.write(icon_file(images))
    with open(os.path.join(out, "logo.ico"), "wb") as f:
        f.write(icon_file([(n, 8, 0, image_8bpp(logo(n))) for n in (32, 48, 64)]))
    glyphs = {
        "logoff": glyph_logoff, "lock": glyph_lock, "reboot": glyph_reboot,
        "poweroff": glyph_poweroff, "shutdown": glyph_shutdown, "suspend": glyph_suspend,
        "hibernate": glyph_hibernate,
    }
    for name, draw in glyphs.items():
        c = draw()
        rows = []
        for row in c.px:
            rows.append([KEY if a < 0.08 else tuple(int(round(ch * a + bg * (1 - a))) for ch, bg in zip((r, g, b), MENU_FACE))
                         for r, g, b, a in row])
        write_bmp24(os.path.join(out, f"glyph_{name}.bmp"), rows)


def main(argv):
    if argv[1:] == ["--check"]:
        with tempfile.TemporaryDirectory() as fresh:
            write(fresh)
            names = sorted(os.listdir(fresh))
            differ = [n for n in names
                      if not filecmp.cmp(os.path.join(fresh, n), os.path.join(HERE, n), shallow=False)]
        if differ:
            print("make_pictures: these committed pictures are not what resources/make_pictures.py "
                  "draws (run it and commit the result): " + ", ".join(differ))
            return 1
        print(f"make_pictures: {len(names)} pictures match their drawings")
        return 0
    write(argv[1] if len(argv) > 1 else HERE)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

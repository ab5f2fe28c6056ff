"""Small drawing kit for the application's pictures: an SVG writer, lettering as paths,
pixel-block motifs and colour helpers.

Only what Qt 6.4's SVG renderer draws is used (shapes, paths, linear and radial
gradients, group opacity, transforms): no clipPath, mask, filter, pattern or text.
"""

import glob
import math
import os
import random

from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTFont

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
FONT_DIR = os.path.join(ROOT, "node_modules", "@fontsource", "zen-maru-gothic", "files")


def num(v):
    text = "%.2f" % v
    text = text.rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


# ---------------------------------------------------------------- colours

def rgb(hex_colour):
    h = hex_colour.lstrip("#")
    return tuple(int(h[i:i + 2], 16) for i in (0, 2, 4))


def hexc(r, g, b):
    clamp = lambda v: max(0, min(255, int(round(v))))
    return "#%02X%02X%02X" % (clamp(r), clamp(g), clamp(b))


def shade(colour, k):
    """k < 1 darkens, k > 1 lightens towards white."""
    r, g, b = rgb(colour)
    if k <= 1:
        return hexc(r * k, g * k, b * k)
    t = k - 1
    return hexc(r + (255 - r) * t, g + (255 - g) * t, b + (255 - b) * t)


def mix(a, b, t):
    ra, ga, ba = rgb(a)
    rb, gb, bb = rgb(b)
    return hexc(ra + (rb - ra) * t, ga + (gb - ga) * t, ba + (bb - ba) * t)


# The community palette: sky, grass, earth, stone, gold.
SKY_TOP = "#3C8FDB"
SKY_BOTTOM = "#A6DDF7"
GRASS = "#63B844"
GRASS_LIGHT = "#84CF5A"
GRASS_DARK = "#468E31"
DIRT = "#8A5A32"
DIRT_LIGHT = "#A06C40"
DIRT_DARK = "#6B4424"
STONE = "#8E949C"
GOLD = "#F6C445"
GOLD_DARK = "#D9951F"
WOOD = "#B07A45"
WOOD_DARK = "#86592F"
WHITE = "#FFFFFF"
INK = "#1F3A2E"


# ---------------------------------------------------------------- document

class Svg:
    def __init__(self, width, height, title):
        self.width = width
        self.height = height
        self.title = title
        self.defs = []
        self.body = []
        self._ids = 0

    def _id(self, prefix):
        self._ids += 1
        return "%s%d" % (prefix, self._ids)

    @staticmethod
    def _stops(stops):
        out = []
        for stop in stops:
            offset, colour = stop[0], stop[1]
            opacity = stop[2] if len(stop) > 2 else 1
            extra = "" if opacity == 1 else ' stop-opacity="%s"' % num(opacity)
            out.append('<stop offset="%s" stop-color="%s"%s/>' % (num(offset), colour, extra))
        return "".join(out)

    def linear(self, stops, x1, y1, x2, y2):
        gid = self._id("g")
        self.defs.append(
            '<linearGradient id="%s" gradientUnits="userSpaceOnUse" x1="%s" y1="%s" x2="%s" y2="%s">%s</linearGradient>'
            % (gid, num(x1), num(y1), num(x2), num(y2), self._stops(stops)))
        return "url(#%s)" % gid

    def radial(self, stops, cx, cy, r):
        gid = self._id("r")
        self.defs.append(
            '<radialGradient id="%s" gradientUnits="userSpaceOnUse" cx="%s" cy="%s" r="%s" fx="%s" fy="%s">%s</radialGradient>'
            % (gid, num(cx), num(cy), num(r), num(cx), num(cy), self._stops(stops)))
        return "url(#%s)" % gid

    def add(self, element):
        self.body.append(element)

    @staticmethod
    def _paint(fill, opacity, stroke, stroke_width, extra):
        attrs = ' fill="%s"' % (fill or "none")
        if opacity is not None and opacity != 1:
            attrs += ' opacity="%s"' % num(opacity)
        if stroke:
            attrs += ' stroke="%s" stroke-width="%s" stroke-linecap="round" stroke-linejoin="round"' % (
                stroke, num(stroke_width))
        return attrs + extra

    def rect(self, x, y, w, h, fill, rx=0, opacity=None, stroke=None, stroke_width=1, extra=""):
        radius = ' rx="%s" ry="%s"' % (num(rx), num(rx)) if rx else ""
        self.add('<rect x="%s" y="%s" width="%s" height="%s"%s%s/>' % (
            num(x), num(y), num(w), num(h), radius, self._paint(fill, opacity, stroke, stroke_width, extra)))

    def circle(self, cx, cy, r, fill, opacity=None, stroke=None, stroke_width=1):
        self.add('<circle cx="%s" cy="%s" r="%s"%s/>' % (
            num(cx), num(cy), num(r), self._paint(fill, opacity, stroke, stroke_width, "")))

    def ellipse(self, cx, cy, rx, ry, fill, opacity=None):
        self.add('<ellipse cx="%s" cy="%s" rx="%s" ry="%s"%s/>' % (
            num(cx), num(cy), num(rx), num(ry), self._paint(fill, opacity, None, 0, "")))

    def path(self, d, fill, opacity=None, stroke=None, stroke_width=1, extra=""):
        self.add('<path d="%s"%s/>' % (d, self._paint(fill, opacity, stroke, stroke_width, extra)))

    def poly(self, points, fill, opacity=None, stroke=None, stroke_width=1):
        self.path(poly_d(points), fill, opacity, stroke, stroke_width)

    def open(self, transform=None, opacity=None):
        attrs = ""
        if transform:
            attrs += ' transform="%s"' % transform
        if opacity is not None:
            attrs += ' opacity="%s"' % num(opacity)
        self.add("<g%s>" % attrs)

    def close(self):
        self.add("</g>")

    def save(self, path):
        head = ('<?xml version="1.0" encoding="UTF-8"?>\n'
                '<svg xmlns="http://www.w3.org/2000/svg" version="1.1" width="%d" height="%d" viewBox="0 0 %d %d">\n'
                '<title>%s</title>\n' % (self.width, self.height, self.width, self.height, self.title))
        defs = "<defs>\n%s\n</defs>\n" % "\n".join(self.defs) if self.defs else ""
        with open(path, "w", encoding="utf-8") as out:
            out.write(head + defs + "\n".join(self.body) + "\n</svg>\n")


def poly_d(points):
    return "M" + " L".join("%s %s" % (num(x), num(y)) for x, y in points) + " Z"


def rounded_rect_d(x, y, w, h, r):
    """Path of a rounded rectangle, for shapes that need a path rather than a rect."""
    return ("M%s %s H%s A%s %s 0 0 1 %s %s V%s A%s %s 0 0 1 %s %s H%s A%s %s 0 0 1 %s %s V%s A%s %s 0 0 1 %s %s Z" % (
        num(x + r), num(y), num(x + w - r), num(r), num(r), num(x + w), num(y + r),
        num(y + h - r), num(r), num(r), num(x + w - r), num(y + h),
        num(x + r), num(r), num(r), num(x), num(y + h - r),
        num(y + r), num(r), num(r), num(x + r), num(y)))


# ---------------------------------------------------------------- lettering

class Lettering:
    """Glyph outlines of Zen Maru Gothic, read from the split web font files."""

    def __init__(self, weight):
        self.fonts = [TTFont(f) for f in sorted(glob.glob(os.path.join(FONT_DIR, "*-%d-normal.woff2" % weight)))]
        if not self.fonts:
            raise SystemExit("no Zen Maru Gothic files under %s (run npm ci)" % FONT_DIR)
        self.cmaps = [font.getBestCmap() for font in self.fonts]

    def _glyph(self, char):
        for font, cmap in zip(self.fonts, self.cmaps):
            name = cmap.get(ord(char))
            if name:
                return font, name
        raise SystemExit("no glyph for %r" % char)

    def measure(self, text, size):
        width = 0
        for char in text:
            font, name = self._glyph(char)
            width += font["hmtx"][name][0] * size / font["head"].unitsPerEm
        return width

    def path(self, text, x, baseline, size, tracking=0):
        """SVG path data for text starting at x on the given baseline."""
        parts = []
        pen_x = x
        for char in text:
            font, name = self._glyph(char)
            scale = size / font["head"].unitsPerEm
            glyphs = font.getGlyphSet()
            pen = SVGPathPen(glyphs, ntos=num)
            glyphs[name].draw(TransformPen(pen, (scale, 0, 0, -scale, pen_x, baseline)))
            parts.append(pen.getCommands())
            pen_x += font["hmtx"][name][0] * scale + tracking
        return " ".join(p for p in parts if p)


# ---------------------------------------------------------------- pixel motifs

def pixel_art(svg, rows, x, y, cell, palette, opacity=None):
    """Draws a character bitmap; each character maps to a colour in palette ('.' is empty).
    Runs of one colour in a row become one rectangle."""
    for j, row in enumerate(rows):
        i = 0
        while i < len(row):
            ch = row[i]
            if ch == "." or ch == " ":
                i += 1
                continue
            k = i
            while k < len(row) and row[k] == ch:
                k += 1
            # A hair of overlap hides seams between neighbouring runs.
            svg.rect(x + i * cell, y + j * cell, (k - i) * cell + 0.3, cell + 0.3, palette[ch], opacity=opacity)
            i = k


CLOUD_SMALL = [
    "..WWW.....",
    ".WWWWW.WW.",
    "WWWWWWWWWW",
    "ssssssssss",
]
CLOUD_BIG = [
    "....WWW.......",
    "..WWWWWWW.WW..",
    ".WWWWWWWWWWWW.",
    "WWWWWWWWWWWWWW",
    "ssssssssssssss",
]


def cloud(svg, x, y, cell, big=False, opacity=0.95, tint="#E4F2FB"):
    pixel_art(svg, CLOUD_BIG if big else CLOUD_SMALL, x, y, cell, {"W": WHITE, "s": tint}, opacity)


def ground(svg, x0, y0, width, bottom, cell, rng, darken=1.0, tufts=True):
    """A strip of grass-topped earth blocks from y0 down to bottom, drawn as pixels."""
    cols = int(math.ceil(width / cell)) + 1
    rows = int(math.ceil((bottom - y0) / cell)) + 1
    greens = [GRASS, GRASS_LIGHT, GRASS, GRASS_DARK]
    dirts = [DIRT, DIRT_LIGHT, DIRT_DARK, DIRT]
    for i in range(cols):
        x = x0 + i * cell
        drip = rng.random() < 0.45
        for j in range(rows):
            y = y0 + j * cell
            if j == 0:
                colour = rng.choice(greens)
            elif j == 1 and drip:
                colour = rng.choice([GRASS_DARK, GRASS])
            else:
                colour = rng.choice(dirts)
                if rng.random() < 0.06:
                    colour = STONE
            svg.rect(x, y, cell + 0.3, cell + 0.3, shade(colour, darken))
        if tufts and rng.random() < 0.3:
            svg.rect(x + cell * 0.25, y0 - cell * 0.4, cell * 0.5, cell * 0.4 + 0.3, shade(GRASS_LIGHT, darken))
    # Light along the top edge gives the strip its block look.
    svg.rect(x0, y0, cols * cell, cell * 0.18, WHITE, opacity=0.18)


def sparkle(svg, cx, cy, r, fill=WHITE, opacity=None):
    """A four-pointed glint."""
    k = r * 0.22
    svg.poly([(cx, cy - r), (cx + k, cy - k), (cx + r, cy), (cx + k, cy + k),
              (cx, cy + r), (cx - k, cy + k), (cx - r, cy), (cx - k, cy - k)], fill, opacity)


def iso_points(cx, cy, s):
    """Corners of an isometric cube whose top face is centred on (cx, cy) with edge s."""
    w = s * math.cos(math.radians(30))
    h = s / 2
    top = (cx, cy - h)
    right = (cx + w, cy)
    front = (cx, cy + h)
    left = (cx - w, cy)
    return top, right, front, left, s


def face_cells(origin, du, dv, n, m):
    """Parallelogram cells of a face: origin plus u along du, v along dv."""
    for j in range(m):
        for i in range(n):
            p = lambda a, b: (origin[0] + du[0] * a / n + dv[0] * b / m, origin[1] + du[1] * a / n + dv[1] * b / m)
            yield i, j, [p(i, j), p(i + 1, j), p(i + 1, j + 1), p(i, j + 1)]


def grass_block(svg, cx, cy, s, rng, n=8, light=1.0, mark=None):
    """A textured grass block in isometric view. mark: optional set of (i, j) cells on the
    left face drawn as light inlay (used for the community's letter)."""
    top, right, front, left, s = iso_points(cx, cy, s)
    down = (0, s)
    mark_rows = [j for _, j in mark] if mark else [0]
    # Top face: grass.
    du = (right[0] - top[0], right[1] - top[1])
    dv = (left[0] - top[0], left[1] - top[1])
    greens = [GRASS, GRASS_LIGHT, GRASS, GRASS_DARK, GRASS_LIGHT]
    for i, j, cell in face_cells(top, du, dv, n, n):
        svg.poly(cell, shade(rng.choice(greens), 1.06 * light), stroke=None)
    # Side faces: earth with a grass band that drips down.
    faces = [
        (left, (front[0] - left[0], front[1] - left[1]), 0.88, True),
        (front, (right[0] - front[0], right[1] - front[1]), 0.7, False),
    ]
    for origin, du, k, is_left in faces:
        drips = [rng.choice([1, 2, 2, 3]) for _ in range(n)]
        for i, j, cell in face_cells(origin, du, down, n, n):
            if j < drips[i]:
                colour = rng.choice([GRASS, GRASS_DARK, GRASS]) if j else rng.choice([GRASS, GRASS_LIGHT])
            else:
                colour = rng.choice([DIRT, DIRT_LIGHT, DIRT_DARK, DIRT])
            if is_left and mark and (i, j) in mark:
                # The inlay catches the light whichever face it is on.
                svg.poly(cell, shade(GOLD if j > min(mark_rows) else "#FFE083", light))
                continue
            svg.poly(cell, shade(colour, k * light))
    # Edge highlights and outline tie the faces together.
    bottom_front = (front[0], front[1] + s)
    svg.path("M%s %s L%s %s L%s %s" % (num(left[0]), num(left[1]), num(front[0]), num(front[1]),
                                        num(right[0]), num(right[1])), None, opacity=0.35,
             stroke=WHITE, stroke_width=s * 0.018)
    svg.path("M%s %s L%s %s" % (num(front[0]), num(front[1]), num(bottom_front[0]), num(bottom_front[1])),
             None, opacity=0.18, stroke=WHITE, stroke_width=s * 0.014)
    outline = [top, right, (right[0], right[1] + s), bottom_front, (left[0], left[1] + s), left]
    svg.poly(outline, None, opacity=0.55, stroke=shade(INK, 0.8), stroke_width=s * 0.022)


def star_points(cx, cy, r_out, r_in, points=5, rotation=-90):
    out = []
    for k in range(points * 2):
        r = r_out if k % 2 == 0 else r_in
        a = math.radians(rotation + k * 180 / points)
        out.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return out


def coin(svg, cx, cy, r, tilt=1.0):
    """A gold coin with a rim and a square hole-free pixel face."""
    svg.ellipse(cx, cy + r * 0.12, r * tilt, r, GOLD_DARK)
    svg.ellipse(cx, cy, r * tilt, r, GOLD)
    svg.ellipse(cx, cy, r * tilt * 0.74, r * 0.74, "#FFD968")
    svg.ellipse(cx, cy, r * tilt * 0.74, r * 0.74, None)
    w = r * tilt * 0.26
    svg.rect(cx - w, cy - r * 0.36, w * 2, r * 0.72, GOLD_DARK, rx=w * 0.4, opacity=0.55)
    svg.ellipse(cx - r * tilt * 0.38, cy - r * 0.42, r * tilt * 0.16, r * 0.1, WHITE, opacity=0.7)


def seeded(name):
    return random.Random(name)

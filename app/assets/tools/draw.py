#!/usr/bin/python3
"""Draws the application's pictures into app/assets/images/*.svg.

The SVG files are the committed sources that the build rasterises; this script is how
they were drawn, so change a picture here and run it again:

    /usr/bin/python3 app/assets/tools/draw.py

It needs python3-fonttools and python3-brotli (lettering becomes paths, taken from the
Zen Maru Gothic files in node_modules). Every random choice is seeded, so a run without
changes reproduces the files byte for byte.
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from svgkit import *  # noqa: E402,F401,F403

OUT = os.path.join(ROOT, "app", "assets", "images")

BOLD = Lettering(700)
MEDIUM = Lettering(500)

# The community letter on the icon's block: cells (column, row) of the left face, below the grass.
Z_MARK = ({(i, 3) for i in range(2, 8)} | {(6, 4), (7, 4), (5, 5), (6, 5), (4, 6), (5, 6), (3, 7), (4, 7),
          (2, 8), (3, 8)} | {(i, 9) for i in range(2, 8)})


# ---------------------------------------------------------------- icon

def icon_scene(svg, size, rounded):
    """Sky, clouds and the community's grass block. rounded: draw as a rounded tile with
    transparent corners; otherwise fill the whole square (for opaque formats)."""
    rng = seeded("icon")
    radius = size * 0.22 if rounded else 0
    sky = svg.linear([(0, "#56B7F2"), (0.62, "#8FD3F7"), (1, "#CDEFD9")], 0, 0, 0, size)
    svg.rect(0, 0, size, size, sky, rx=radius)
    # Sun glow in the upper left.
    glow = svg.radial([(0, "#FFF6C8", 0.95), (0.35, "#FFF6C8", 0.35), (1, "#FFF6C8", 0)],
                      size * 0.22, size * 0.2, size * 0.42)
    svg.rect(0, 0, size, size, glow, rx=radius)
    cell = size / 64
    cloud(svg, size * 0.08, size * 0.13, cell * 2.2, big=False, opacity=0.9)
    cloud(svg, size * 0.62, size * 0.22, cell * 1.8, big=False, opacity=0.75)
    # Soft shadow under the block.
    shadow = svg.radial([(0, "#1F3A2E", 0.35), (1, "#1F3A2E", 0)], 0, 0, 1)
    svg.open("translate(%s %s) scale(%s %s)" % (num(size * 0.5), num(size * 0.875), num(size * 0.34), num(size * 0.06)))
    svg.circle(0, 0, 1, shadow)
    svg.close()
    grass_block(svg, size * 0.5, size * 0.33, size * 0.36, rng, n=10, mark=Z_MARK)
    sparkle(svg, size * 0.87, size * 0.47, size * 0.045, opacity=0.95)
    sparkle(svg, size * 0.12, size * 0.6, size * 0.032, opacity=0.85)
    # A faint inner rim keeps the tile crisp on both light and dark surfaces.
    if rounded:
        inset = size * 0.006
        svg.rect(inset, inset, size - 2 * inset, size - 2 * inset, None, rx=radius - inset, opacity=0.35,
                 stroke=WHITE, stroke_width=size * 0.012)


def draw_icon():
    svg = Svg(512, 512, "Zelora app icon")
    icon_scene(svg, 512, rounded=True)
    svg.save(os.path.join(OUT, "icon.svg"))


def draw_icon_square():
    svg = Svg(512, 512, "Zelora community icon, full square")
    icon_scene(svg, 512, rounded=False)
    svg.save(os.path.join(OUT, "icon_square.svg"))


# ---------------------------------------------------------------- picture buttons

def button_base(svg, w, h, top, bottom, seed):
    rng = seeded(seed)
    svg.rect(0, 0, w, h, svg.linear([(0, top), (1, bottom)], 0, 0, w * 0.35, h * 1.2))
    # Light from the upper left.
    svg.rect(0, 0, w, h, svg.radial([(0, WHITE, 0.28), (1, WHITE, 0)], w * 0.18, 0, w * 0.55))
    # Floating blocks on the right side.
    for _ in range(16):
        s = rng.choice([14, 18, 22, 28, 36])
        x = rng.uniform(w * 0.52, w - s)
        y = rng.uniform(8, h - 80)
        svg.rect(x, y, s, s, WHITE, rx=s * 0.18, opacity=rng.choice([0.06, 0.08, 0.12]))
    ground(svg, 0, h - 28, w, h, 14, rng, darken=1.0, tufts=True)
    return rng


def button_caption(svg, title, subtitle, x, w):
    max_width = w - x - 96
    size = 64
    width = BOLD.measure(title, size)
    if width > max_width:
        size = size * max_width / width
    baseline = 148
    svg.path(BOLD.path(title, x + 2, baseline + 4, size), INK, opacity=0.22)
    svg.path(BOLD.path(title, x, baseline, size), WHITE)
    sub_size = 34
    sub_width = MEDIUM.measure(subtitle, sub_size)
    if sub_width > max_width:
        sub_size = sub_size * max_width / sub_width
    svg.path(MEDIUM.path(subtitle, x + 1, 206 + 2, sub_size), INK, opacity=0.18)
    svg.path(MEDIUM.path(subtitle, x, 206, sub_size), WHITE, opacity=0.92)
    # A round "go" chevron at the right end.
    cx, cy = w - 62, 130
    svg.circle(cx, cy, 30, WHITE, opacity=0.22)
    svg.path("M%s %s L%s %s L%s %s" % (num(cx - 7), num(cy - 13), num(cx + 7), num(cy), num(cx - 7), num(cy + 13)),
             None, stroke=WHITE, stroke_width=7)


def icon_tile(svg, x, y, s, accent):
    svg.rect(x + 4, y + 10, s, s, INK, rx=s * 0.24, opacity=0.18)
    svg.rect(x, y, s, s, svg.linear([(0, WHITE), (1, "#EEF4F8")], 0, y, 0, y + s), rx=s * 0.24)
    svg.rect(x + 5, y + 5, s - 10, s - 10, None, rx=s * 0.22, opacity=0.25, stroke=accent, stroke_width=3)


BUTTON_W, BUTTON_H = 960, 320
TILE_X, TILE_Y, TILE_S = 44, 40, 200


def draw_discord_button():
    svg = Svg(BUTTON_W, BUTTON_H, "Community chat button")
    accent = "#5865E8"
    button_base(svg, BUTTON_W, BUTTON_H, "#6C78F0", "#3D46B5", "discord")
    icon_tile(svg, TILE_X, TILE_Y, TILE_S, accent)
    cx, cy = TILE_X + TILE_S / 2, TILE_Y + TILE_S / 2
    # A speech bubble carrying a game pad: chatting about the game (not any brand's mark).
    bubble = ("M%s %s H%s Q%s %s %s %s V%s Q%s %s %s %s H%s L%s %s L%s %s H%s Q%s %s %s %s V%s Q%s %s %s %s Z" % (
        num(cx - 62), num(cy - 58), num(cx + 62), num(cx + 80), num(cy - 58), num(cx + 80), num(cy - 40),
        num(cy + 26), num(cx + 80), num(cy + 44), num(cx + 62), num(cy + 44),
        num(cx - 10), num(cx - 40), num(cy + 74), num(cx - 34), num(cy + 44),
        num(cx - 62), num(cx - 80), num(cy + 44), num(cx - 80), num(cy + 26),
        num(cy - 40), num(cx - 80), num(cy - 58), num(cx - 62), num(cy - 58)))
    svg.path(bubble, accent)
    pad_y = cy - 8
    pad = ("M%s %s H%s Q%s %s %s %s Q%s %s %s %s Q%s %s %s %s L%s %s H%s L%s %s Q%s %s %s %s Q%s %s %s %s Q%s %s %s %s Z" % (
        num(cx - 30), num(pad_y - 24), num(cx + 30), num(cx + 52), num(pad_y - 24), num(cx + 56), num(pad_y + 6),
        num(cx + 60), num(pad_y + 34), num(cx + 44), num(pad_y + 34),
        num(cx + 34), num(pad_y + 34), num(cx + 26), num(pad_y + 20),
        num(cx + 22), num(pad_y + 14), num(cx - 22), num(cx - 26), num(pad_y + 20),
        num(cx - 34), num(pad_y + 34), num(cx - 44), num(pad_y + 34),
        num(cx - 60), num(pad_y + 34), num(cx - 56), num(pad_y + 6),
        num(cx - 52), num(pad_y - 24), num(cx - 30), num(pad_y - 24)))
    svg.path(pad, WHITE)
    svg.rect(cx - 38, pad_y - 6, 24, 8, accent, rx=2)
    svg.rect(cx - 30, pad_y - 14, 8, 24, accent, rx=2)
    svg.circle(cx + 24, pad_y - 6, 6, accent)
    svg.circle(cx + 36, pad_y + 6, 6, accent)
    sparkle(svg, cx + 62, cy - 70, 12, GOLD)
    button_caption(svg, "公式Discord", "みんなとおしゃべりしよう", 290, BUTTON_W)
    svg.save(os.path.join(OUT, "discord_button.svg"))


def draw_website_button():
    svg = Svg(BUTTON_W, BUTTON_H, "Official website button")
    accent = "#2E8BD8"
    rng = button_base(svg, BUTTON_W, BUTTON_H, "#4FB0F0", "#2369B8", "website")
    icon_tile(svg, TILE_X, TILE_Y, TILE_S, accent)
    x, y = TILE_X + 30, TILE_Y + 38
    w, h = TILE_S - 60, TILE_S - 72
    # A browser window showing a little landscape.
    svg.rect(x, y, w, h, accent, rx=14)
    svg.rect(x + 8, y + 26, w - 16, h - 34, svg.linear([(0, "#8FD3F7"), (1, "#D8F1FB")], 0, y + 26, 0, y + h), rx=6)
    for k, colour in enumerate(["#FF7A6B", GOLD, GRASS_LIGHT]):
        svg.circle(x + 16 + k * 14, y + 13, 4.5, colour)
    svg.rect(x + 62, y + 8, w - 74, 10, WHITE, rx=5, opacity=0.55)
    ground(svg, x + 8, y + h - 26, w - 16, y + h - 8, 9, rng, tufts=False)
    grass_block(svg, x + w * 0.62, y + h - 52, 22, rng, n=4)
    cloud(svg, x + 18, y + 36, 3.2)
    # A pointer hand hint: small cursor arrow.
    px, py = x + w - 6, y + h + 2
    svg.poly([(px, py), (px + 26, py + 11), (px + 14, py + 14), (px + 10, py + 27)], WHITE, stroke=INK, stroke_width=3)
    button_caption(svg, "公式ホームページ", "最新情報をチェック", 290, BUTTON_W)
    svg.save(os.path.join(OUT, "website_button.svg"))


def draw_wiki_button():
    svg = Svg(BUTTON_W, BUTTON_H, "Guide book button")
    accent = "#3C9A52"
    rng = button_base(svg, BUTTON_W, BUTTON_H, "#6CC35A", "#2F8048", "wiki")
    icon_tile(svg, TILE_X, TILE_Y, TILE_S, accent)
    cx, cy = TILE_X + TILE_S / 2, TILE_Y + TILE_S / 2 + 6
    # An open book with a bookmark.
    svg.path("M%s %s Q%s %s %s %s V%s Q%s %s %s %s Z" % (
        num(cx), num(cy - 44), num(cx - 40), num(cy - 62), num(cx - 78), num(cy - 50),
        num(cy + 46), num(cx - 40), num(cy + 34), num(cx), num(cy + 52)), accent)
    svg.path("M%s %s Q%s %s %s %s V%s Q%s %s %s %s Z" % (
        num(cx), num(cy - 44), num(cx + 40), num(cy - 62), num(cx + 78), num(cy - 50),
        num(cy + 46), num(cx + 40), num(cy + 34), num(cx), num(cy + 52)), shade(accent, 0.85))
    svg.path("M%s %s Q%s %s %s %s V%s Q%s %s %s %s Z" % (
        num(cx - 4), num(cy - 38), num(cx - 38), num(cy - 52), num(cx - 68), num(cy - 42),
        num(cy + 36), num(cx - 38), num(cy + 26), num(cx - 4), num(cy + 40)), "#FBF8EE")
    svg.path("M%s %s Q%s %s %s %s V%s Q%s %s %s %s Z" % (
        num(cx + 4), num(cy - 38), num(cx + 38), num(cy - 52), num(cx + 68), num(cy - 42),
        num(cy + 36), num(cx + 38), num(cy + 26), num(cx + 4), num(cy + 40)), "#F1ECDC")
    for k in range(4):
        yy = cy - 26 + k * 14
        svg.path("M%s %s Q%s %s %s %s" % (num(cx - 58), num(yy - 2 + k * 0.5), num(cx - 34), num(yy - 8), num(cx - 14), num(yy)),
                 None, opacity=0.45, stroke=INK, stroke_width=3.5)
    grass_block(svg, cx + 36, cy - 10, 26, rng, n=4)
    svg.poly([(cx + 44, cy - 58), (cx + 56, cy - 58), (cx + 56, cy - 20), (cx + 50, cy - 28), (cx + 44, cy - 20)], "#E8534A")
    button_caption(svg, "ガイドブック", "はじめての方はこちら", 290, BUTTON_W)
    svg.save(os.path.join(OUT, "wiki_button.svg"))


def draw_donate_button():
    svg = Svg(BUTTON_W, BUTTON_H, "Donation button")
    accent = "#E8607A"
    button_base(svg, BUTTON_W, BUTTON_H, "#FF9A8B", "#D9466A", "donate")
    icon_tile(svg, TILE_X, TILE_Y, TILE_S, accent)
    cx, cy = TILE_X + TILE_S / 2, TILE_Y + TILE_S / 2
    heart = ("M%s %s C%s %s %s %s %s %s C%s %s %s %s %s %s C%s %s %s %s %s %s C%s %s %s %s %s %s Z" % (
        num(cx), num(cy + 52),
        num(cx - 40), num(cy + 26), num(cx - 70), num(cy + 2), num(cx - 66), num(cy - 26),
        num(cx - 62), num(cy - 54), num(cx - 20), num(cy - 62), num(cx), num(cy - 30),
        num(cx + 20), num(cy - 62), num(cx + 62), num(cy - 54), num(cx + 66), num(cy - 26),
        num(cx + 70), num(cy + 2), num(cx + 40), num(cy + 26), num(cx), num(cy + 52)))
    svg.path(heart, accent)
    svg.ellipse(cx - 36, cy - 30, 14, 9, WHITE, opacity=0.45)
    coin(svg, cx + 44, cy + 38, 22)
    coin(svg, cx - 50, cy + 48, 16)
    sparkle(svg, cx + 58, cy - 56, 12, GOLD)
    button_caption(svg, "寄付・支援", "サーバーの運営を応援しよう", 290, BUTTON_W)
    svg.save(os.path.join(OUT, "donate_button.svg"))


# ---------------------------------------------------------------- backdrops

def draw_profile_background():
    """Tumbling blocks over a sky-to-grass wash: even everywhere, so any crop works."""
    size = 1600
    svg = Svg(size, size, "Profile background")
    rng = seeded("profile")
    svg.rect(0, 0, size, size, svg.linear([(0, "#2D78C0"), (0.5, "#23897F"), (1, "#3C8F3E")], 0, 0, size, size))
    s = 100
    w = s * math.cos(math.radians(30))
    rows = int(size / (1.5 * s)) + 2
    cols = int(size / (2 * w)) + 2
    for row in range(-1, rows):
        for col in range(-1, cols):
            cx = col * 2 * w + (w if row % 2 else 0)
            cy = row * 1.5 * s
            top, right, front, left, _ = iso_points(cx, cy, s)
            down = lambda p: (p[0], p[1] + s)
            accent = rng.random() < 0.07
            jitter = rng.uniform(-0.025, 0.025)
            if accent:
                # Now and then a real grass block shows through the wash.
                svg.open(opacity=0.58)
                grass_block(svg, cx, cy, s, rng, n=4)
                svg.close()
            else:
                svg.poly([top, right, front, left], WHITE, opacity=0.11 + jitter)
                svg.poly([left, front, down(front), down(left)], WHITE, opacity=0.035 + jitter / 2)
                svg.poly([front, right, down(right), down(front)], "#0B2A2A", opacity=0.13 + jitter)
            # Thin light edges along the top face read as block seams.
            svg.path("M%s %s L%s %s L%s %s" % (num(left[0]), num(left[1]), num(top[0]), num(top[1]),
                                                num(right[0]), num(right[1])),
                     None, opacity=0.12, stroke=WHITE, stroke_width=2)
    # Soft pools of light so the wash is not flat.
    for cx, cy, r in [(300, 260, 700), (1350, 1250, 650), (1250, 300, 420), (250, 1350, 420)]:
        svg.rect(0, 0, size, size, svg.radial([(0, WHITE, 0.12), (1, WHITE, 0)], cx, cy, r))
    for _ in range(46):
        sparkle(svg, rng.uniform(20, size - 20), rng.uniform(20, size - 20), rng.choice([6, 8, 10, 14]),
                opacity=rng.choice([0.35, 0.5, 0.7]))
    svg.save(os.path.join(OUT, "profile_background.svg"))


DOODLES = {
    "heart": ["M50 82 C22 62 10 46 16 31 C23 15 43 16 50 32 C57 16 77 15 84 31 C90 46 78 62 50 82 Z"],
    "bubble": ["M22 24 H78 Q88 24 88 34 V56 Q88 66 78 66 H46 L30 80 L32 66 H22 Q12 66 12 56 V34 Q12 24 22 24 Z",
               "M34 45 L34 46", "M50 45 L50 46", "M66 45 L66 46"],
    "pickaxe": ["M16 40 Q50 8 84 40", "M50 26 L50 90"],
    "sword": ["M50 10 L58 20 V62 H42 V20 Z", "M30 62 H70", "M50 62 V82", "M46 88 H54"],
    "cube": ["M50 14 L82 32 V68 L50 86 L18 68 V32 Z", "M18 32 L50 50 L82 32", "M50 50 V86"],
    "gem": ["M32 26 H68 L86 44 L50 84 L14 44 Z", "M14 44 H86", "M32 26 L42 44 L50 84 L58 44 L68 26"],
    "tree": ["M50 14 Q74 14 76 38 Q80 60 50 62 Q20 60 24 38 Q26 14 50 14 Z", "M50 62 V88", "M38 88 H62"],
    "note": ["M40 74 V24 L76 16 V64", "M40 24 L76 16",
             "M40 74 Q40 84 30 84 Q20 84 20 76 Q20 68 30 68 Q38 68 40 74 Z",
             "M76 64 Q76 74 66 74 Q56 74 56 66 Q56 58 66 58 Q74 58 76 64 Z"],
    "smile": ["M50 14 A36 36 0 1 1 49.9 14 Z", "M38 40 L38 44", "M62 40 L62 44", "M34 58 Q50 74 66 58"],
    "mushroom": ["M16 50 Q18 16 50 16 Q82 16 84 50 Z", "M40 50 V78 Q40 84 46 84 H54 Q60 84 60 78 V50",
                 "M36 32 L36 33", "M60 28 L60 29"],
    "cloud": ["M26 70 Q10 70 12 56 Q14 44 28 46 Q30 28 48 28 Q64 28 68 42 Q86 40 88 56 Q88 70 72 70 Z"],
    "house": ["M16 50 L50 20 L84 50", "M26 42 V84 H74 V42", "M43 84 V62 H57 V84", "M64 30 V20 H72 V37"],
    "apple": ["M50 30 Q70 18 82 38 Q90 60 72 80 Q62 90 50 82 Q38 90 28 80 Q10 60 18 38 Q30 18 50 30 Z",
              "M50 30 Q50 18 58 12", "M52 22 Q64 14 70 20 Q62 28 52 22 Z"],
    "star": None,
}


def draw_chat_background():
    """Line doodles of the game and of chatting, spread evenly; the chat stretches it."""
    w, h = 1600, 1000
    svg = Svg(w, h, "Chat background")
    rng = seeded("chat")
    svg.rect(0, 0, w, h, svg.linear([(0, "#E4F3E4"), (1, "#DCEBF6")], 0, 0, w, h))
    star = poly_d(star_points(50, 52, 38, 17))
    names = sorted(DOODLES)
    cell = 118
    cols = int(w / cell) + 1
    rows = int(h / cell) + 1
    last = None
    colours = ["#4F8A68", "#4A7FA8", "#7A8F45"]
    for j in range(rows):
        for i in range(cols):
            choices = [n for n in names if n != last]
            name = rng.choice(choices)
            last = name
            x = i * cell + (cell / 2 if j % 2 else 0) + rng.uniform(-16, 16)
            y = j * cell + rng.uniform(-24, 24) + cell / 2
            scale = rng.uniform(0.56, 0.76)
            angle = rng.uniform(-28, 28)
            colour = rng.choice(colours)
            svg.open("translate(%s %s) rotate(%s) scale(%s) translate(-50 -50)" % (num(x), num(y), num(angle), num(scale)))
            for d in DOODLES[name] or [star]:
                svg.path(d, None, stroke=colour, stroke_width=7)
            svg.close()
            # Small dots and glints fill the gaps between doodles.
            gx = x + cell / 2 + rng.uniform(-14, 14)
            gy = y + rng.choice([-1, 1]) * rng.uniform(30, 56)
            if rng.random() < 0.5:
                svg.rect(gx - 5, gy - 5, 10, 10, rng.choice(colours), rx=2, opacity=0.7)
            else:
                sparkle(svg, gx, gy, 9, rng.choice(colours), opacity=0.75)
    svg.save(os.path.join(OUT, "chat_3.svg"))


# ---------------------------------------------------------------- announcement banners

BANNER_W, BANNER_H = 1500, 300
GROUND_Y = 246


def banner_landscape(svg, rng, sky, hills, darken=1.0, clouds=True):
    svg.rect(0, 0, BANNER_W, BANNER_H, svg.linear(sky, 0, 0, 0, BANNER_H))
    # Two rows of stepped hills, far and near.
    for layer, (colour, base, amp, step) in enumerate(hills):
        pts = [(0, BANNER_H)]
        x = 0
        y = base
        while x <= BANNER_W:
            pts.append((x, y))
            x += step
            pts.append((x, y))
            y = max(base - amp, min(base + amp * 0.3, y + rng.choice([-1, -1, 0, 1, 1]) * step * 0.5))
        pts.append((BANNER_W, BANNER_H))
        svg.poly(pts, colour)
    if clouds:
        for x, y, c, big in [(60, 40, 9, True), (420, 70, 6, False), (1160, 36, 8, True), (1360, 96, 6, False)]:
            cloud(svg, x, y, c, big=big, opacity=0.85)
    ground(svg, 0, GROUND_Y, BANNER_W, BANNER_H, 18, rng, darken=darken)


def megaphone(svg, x, y, k, colour):
    """Points to the right; (x, y) is the mouthpiece end."""
    svg.poly([(x, y - 16 * k), (x + 70 * k, y - 44 * k), (x + 70 * k, y + 44 * k), (x, y + 16 * k)], colour)
    svg.rect(x - 20 * k, y - 18 * k, 24 * k, 36 * k, shade(colour, 0.75), rx=6 * k)
    svg.ellipse(x + 70 * k, y, 10 * k, 44 * k, shade(colour, 1.3))
    svg.rect(x + 4 * k, y + 14 * k, 14 * k, 34 * k, shade(colour, 0.7), rx=5 * k)
    for r in (40, 62, 84):
        svg.path("M%s %s A%s %s 0 0 1 %s %s" % (
            num(x + 70 * k + r * k * 0.55), num(y - r * k * 0.8), num(r * k), num(r * k),
            num(x + 70 * k + r * k * 0.55), num(y + r * k * 0.8)), None, stroke=WHITE, stroke_width=8 * k, opacity=0.9)


def envelope(svg, x, y, w, angle):
    h = w * 0.66
    svg.open("translate(%s %s) rotate(%s)" % (num(x), num(y), num(angle)))
    svg.rect(-w / 2 + 4, -h / 2 + 6, w, h, INK, rx=6, opacity=0.15)
    svg.rect(-w / 2, -h / 2, w, h, WHITE, rx=6)
    svg.path("M%s %s L0 %s L%s %s" % (num(-w / 2 + 4), num(-h / 2 + 4), num(h * 0.12), num(w / 2 - 4), num(-h / 2 + 4)),
             None, stroke="#9DB7CC", stroke_width=4)
    svg.close()


def draw_announce_admin():
    svg = Svg(BANNER_W, BANNER_H, "Notices banner")
    rng = seeded("admin")
    banner_landscape(svg, rng, [(0, "#3F95DE"), (1, "#B5E4F8")],
                     [("#9CCFE9", 196, 40, 60), ("#7DBF86", 226, 24, 40)])
    cx = BANNER_W / 2
    # Notice board on two posts.
    for px in (cx - 130, cx + 112):
        svg.rect(px, 120, 20, GROUND_Y - 112, WOOD_DARK, rx=4)
    bx, by, bw, bh = cx - 170, 40, 340, 170
    svg.rect(bx + 6, by + 10, bw, bh, INK, rx=14, opacity=0.18)
    svg.rect(bx, by, bw, bh, WOOD_DARK, rx=14)
    for k in range(4):
        svg.rect(bx + 12, by + 12 + k * 37.5, bw - 24, 34, shade(WOOD, 1.0 + (k % 2) * 0.06), rx=5)
    # Two pinned sheets.
    svg.open("translate(%s %s) rotate(-4)" % (num(cx - 60), num(by + 84)))
    svg.rect(-78, -62, 156, 126, "#FFFDF6", rx=6)
    svg.rect(-58, -40, 70, 12, "#3C8FDB", rx=6)
    for k in range(4):
        svg.rect(-58, -14 + k * 18, 116 - (k % 2) * 30, 8, "#B7C3CC", rx=4)
    svg.circle(0, -56, 9, "#E8534A")
    svg.circle(-3, -59, 3, WHITE, opacity=0.7)
    svg.close()
    svg.open("translate(%s %s) rotate(5)" % (num(cx + 88), num(by + 80)))
    svg.rect(-52, -50, 104, 100, "#FFE58A", rx=6)
    svg.path("M0 -26 V10", None, stroke="#E8534A", stroke_width=14)
    svg.circle(0, 30, 8, "#E8534A")
    svg.circle(0, -44, 8, "#3C8FDB")
    svg.close()
    megaphone(svg, cx + 260, 120, 1.15, "#E8534A")
    envelope(svg, cx - 300, 100, 92, -12)
    for dx, dy in ((-372, 86), (-390, 112), (-380, 138)):
        svg.rect(cx + dx - 30, dy, 26, 6, WHITE, rx=3, opacity=0.8)
    sparkle(svg, cx - 220, 60, 14, GOLD)
    sparkle(svg, cx + 200, 40, 10, WHITE)
    grass_block(svg, cx - 420, 196, 30, rng, n=4)
    grass_block(svg, cx + 470, 196, 30, rng, n=4)
    svg.save(os.path.join(OUT, "announce_admin.svg"))


def chest(svg, x, y, w, h):
    """A treasure chest with its lid open a little; (x, y) is the top left of the box."""
    svg.rect(x + 6, y + 8, w, h, INK, rx=8, opacity=0.2)
    svg.rect(x, y, w, h, WOOD, rx=8)
    svg.rect(x, y, w, h * 0.18, WOOD_DARK, rx=4)
    for k in (0.2, 0.8):
        svg.rect(x + w * k - 8, y, 16, h, GOLD_DARK)
    svg.rect(x + w / 2 - 14, y + h * 0.08, 28, 34, GOLD, rx=5)
    svg.rect(x + w / 2 - 4, y + h * 0.08 + 12, 8, 12, WOOD_DARK, rx=2)
    # Lid, tilted back, with treasure showing.
    svg.poly([(x - 4, y + 2), (x + w + 4, y + 2), (x + w - 8, y - h * 0.55), (x + 8, y - h * 0.55)], WOOD_DARK)
    svg.poly([(x + 8, y - 2), (x + w - 8, y - 2), (x + w - 18, y - h * 0.4), (x + 18, y - h * 0.4)], "#5A3A20")
    for k in range(7):
        coin(svg, x + 30 + k * (w - 60) / 6, y - 6 - (k % 2) * 10, 14)


def emerald(svg, cx, cy, r):
    pts = [(cx, cy - r), (cx + r * 0.75, cy - r * 0.35), (cx + r * 0.75, cy + r * 0.35), (cx, cy + r),
           (cx - r * 0.75, cy + r * 0.35), (cx - r * 0.75, cy - r * 0.35)]
    svg.poly(pts, "#2FBF71")
    svg.poly([pts[0], pts[1], (cx, cy), pts[5]], "#6EE0A0")
    svg.poly([(cx, cy), pts[2], pts[3]], "#1E8F52")
    svg.circle(cx - r * 0.25, cy - r * 0.45, r * 0.12, WHITE, opacity=0.8)


def draw_announce_shop():
    svg = Svg(BANNER_W, BANNER_H, "Shop banner")
    rng = seeded("shop")
    banner_landscape(svg, rng, [(0, "#FFAE6B"), (0.6, "#FFD48A"), (1, "#FFEBB8")],
                     [("#F6C98F", 196, 40, 60), ("#9BC36A", 226, 24, 40)])
    cx = BANNER_W / 2
    # Market stall: posts, counter, striped awning with a scalloped edge.
    for px in (cx - 200, cx + 184):
        svg.rect(px, 70, 16, GROUND_Y - 70, WOOD_DARK, rx=3)
    svg.rect(cx - 214, 170, 428, GROUND_Y - 170, WOOD, rx=6)
    for k in range(3):
        svg.rect(cx - 214, 184 + k * 22, 428, 4, WOOD_DARK, opacity=0.45)
    svg.rect(cx - 222, 164, 444, 16, WOOD_DARK, rx=5)
    stripes = 8
    sw = 460 / stripes
    svg.rect(cx - 244, 14, 488, 18, "#B8352E", rx=8)
    for k in range(stripes):
        x = cx - 230 + k * sw
        colour = "#E8534A" if k % 2 == 0 else "#FFF8EE"
        svg.rect(x, 28, sw + 0.3, 52, colour)
        svg.path("M%s 79 A%s %s 0 0 0 %s 79 Z" % (num(x), num(sw / 2), num(sw / 2), num(x + sw)), colour)
    svg.rect(cx - 244, 14, 488, 6, WHITE, opacity=0.25, rx=3)
    svg.rect(cx - 230, 74, 460, 6, INK, opacity=0.12)
    chest(svg, cx - 70, 124, 140, 44)
    for k, (dx, dy) in enumerate([(-170, 150), (-138, 152), (130, 150)]):
        emerald(svg, cx + dx, dy, 16)
    for k in range(5):
        coin(svg, cx + 160, 156 - k * 8, 16, tilt=1.0)
    # Coins and glints in the air on both sides.
    for x, y, r in [(cx - 330, 90, 22), (cx - 420, 150, 16), (cx + 330, 80, 20), (cx + 430, 140, 24),
                    (cx - 560, 60, 14), (cx + 580, 60, 14)]:
        coin(svg, x, y, r)
    for x, y, r in [(cx - 290, 50, 12), (cx + 390, 40, 14), (cx + 270, 140, 9), (cx - 470, 110, 10)]:
        sparkle(svg, x, y, r, WHITE)
    grass_block(svg, cx - 640, 196, 30, rng, n=4)
    grass_block(svg, cx + 660, 196, 30, rng, n=4)
    svg.save(os.path.join(OUT, "announce_shop.svg"))


def firework(svg, cx, cy, r, colour, rng):
    svg.circle(cx, cy, r * 1.1, svg.radial([(0, colour, 0.35), (1, colour, 0)], cx, cy, r * 1.1))
    rays = 14
    for k in range(rays):
        a = math.radians(k * 360 / rays + rng.uniform(-4, 4))
        for t, size in ((0.3, 0.08), (0.5, 0.085), (0.7, 0.08), (0.92, 0.07)):
            x = cx + math.cos(a) * r * t
            y = cy + math.sin(a) * r * t
            d = r * size
            svg.rect(x - d / 2, y - d / 2, d, d, colour if t < 0.9 else WHITE, rx=d * 0.2)
    svg.circle(cx, cy, r * 0.1, WHITE, opacity=0.9)


def trophy(svg, cx, base_y, k):
    gold_face = svg.linear([(0, "#FFE27A"), (1, GOLD_DARK)], cx - 40 * k, 0, cx + 40 * k, 0)
    top = base_y - 150 * k
    svg.path("M%s %s Q%s %s %s %s" % (num(cx - 44 * k), num(top + 16 * k), num(cx - 84 * k), num(top + 20 * k),
                                       num(cx - 40 * k), num(top + 76 * k)), None, stroke=GOLD_DARK, stroke_width=10 * k)
    svg.path("M%s %s Q%s %s %s %s" % (num(cx + 44 * k), num(top + 16 * k), num(cx + 84 * k), num(top + 20 * k),
                                       num(cx + 40 * k), num(top + 76 * k)), None, stroke=GOLD_DARK, stroke_width=10 * k)
    svg.path("M%s %s H%s Q%s %s %s %s Q%s %s %s %s Z" % (
        num(cx - 52 * k), num(top), num(cx + 52 * k), num(cx + 52 * k), num(top + 80 * k), num(cx), num(top + 96 * k),
        num(cx - 52 * k), num(top + 80 * k), num(cx - 52 * k), num(top)), gold_face)
    svg.rect(cx - 9 * k, top + 92 * k, 18 * k, 24 * k, GOLD_DARK)
    svg.rect(cx - 34 * k, top + 112 * k, 68 * k, 14 * k, GOLD, rx=4 * k)
    svg.rect(cx - 44 * k, top + 124 * k, 88 * k, 26 * k, WOOD_DARK, rx=5 * k)
    svg.poly(star_points(cx, top + 40 * k, 20 * k, 9 * k), WHITE, opacity=0.9)
    svg.ellipse(cx - 30 * k, top + 24 * k, 6 * k, 16 * k, WHITE, opacity=0.5)


def draw_announce_event():
    svg = Svg(BANNER_W, BANNER_H, "Events banner")
    rng = seeded("event")
    banner_landscape(svg, rng, [(0, "#281A5C"), (0.65, "#5B3A9C"), (1, "#A05FA8")],
                     [("#4A3484", 200, 40, 60), ("#335F58", 228, 24, 40)], darken=0.72, clouds=False)
    for _ in range(70):
        x, y = rng.uniform(0, BANNER_W), rng.uniform(0, 180)
        d = rng.choice([3, 4, 5])
        svg.rect(x, y, d, d, WHITE, opacity=rng.choice([0.45, 0.7, 0.9]))
    cx = BANNER_W / 2
    for x, y, r, colour in [(cx - 330, 96, 78, "#FF7AB6"), (cx + 330, 84, 72, "#FFD54A"), (cx - 580, 74, 56, "#6EE7F2"),
                            (cx + 590, 118, 60, "#A98BFF"), (cx - 170, 60, 42, "#FFD54A"), (cx + 175, 140, 38, "#6EE7F2")]:
        firework(svg, x, y, r, colour, rng)
    # Bunting across the top.
    flags = ["#FF6B6B", "#FFD54A", "#6EE7F2", "#8BE07A", "#A98BFF"]
    for part in (0, 1):
        x0, x1 = (0, cx - 20) if part == 0 else (cx + 20, BANNER_W)
        svg.path("M%s -6 Q%s 60 %s -6" % (num(x0), num((x0 + x1) / 2), num(x1)), None, stroke="#F4E9FF", stroke_width=3, opacity=0.8)
        n = 11
        for k in range(1, n):
            t = k / n
            x = x0 + (x1 - x0) * t
            y = -6 + 2 * t * (1 - t) * 66
            svg.poly([(x - 13, y), (x + 13, y), (x, y + 30)], flags[(k + part * 2) % len(flags)])
    # Podium blocks with the trophy on top.
    for dx, height in ((-70, 40), (0, 70), (70, 26)):
        svg.rect(cx + dx - 34, GROUND_Y - height, 68, height, shade(STONE, 1.12), rx=4)
        svg.rect(cx + dx - 34, GROUND_Y - height, 68, 8, WHITE, opacity=0.35, rx=3)
    trophy(svg, cx, GROUND_Y - 70, 1.0)
    # Confetti.
    for _ in range(60):
        x = rng.uniform(40, BANNER_W - 40)
        y = rng.uniform(40, GROUND_Y - 10)
        if abs(x - cx) < 125:
            continue
        svg.open("translate(%s %s) rotate(%s)" % (num(x), num(y), num(rng.uniform(0, 90))))
        svg.rect(-5, -2.5, 10, 5, rng.choice(flags), opacity=0.9)
        svg.close()
    grass_block(svg, cx - 640, 196, 30, rng, n=4, light=0.78)
    grass_block(svg, cx + 660, 196, 30, rng, n=4, light=0.78)
    svg.save(os.path.join(OUT, "announce_event.svg"))


DRAWINGS = [
    draw_icon, draw_icon_square, draw_profile_background, draw_chat_background,
    draw_announce_admin, draw_announce_shop, draw_announce_event,
    draw_discord_button, draw_website_button, draw_wiki_button, draw_donate_button,
]


def main():
    os.makedirs(OUT, exist_ok=True)
    only = set(sys.argv[1:])
    for drawing in DRAWINGS:
        if not only or drawing.__name__.replace("draw_", "") in only:
            drawing()


if __name__ == "__main__":
    main()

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


DRAWINGS = [
    draw_icon, draw_icon_square,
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

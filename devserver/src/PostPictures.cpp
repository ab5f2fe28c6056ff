/*
 * Draws small block-world scenes into an RGB pixel buffer and returns them as PNG bytes. The entry
 * point picks a scene function by number and hands it a fresh canvas; the function paints from
 * back to front, so later shapes cover earlier ones and the order of its calls makes the picture.
 * Shapes end up as horizontal runs of pixels that are clipped to the picture, so a scene may place
 * things partly outside it. Variation comes from remainders and hashes of the variant number, with
 * no clock or random generator, so equal arguments give equal pixels.
 */
#include "PostPictures.h"

#include "Png.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace postpictures {

namespace {

// Channels are plain ints so that shade can go past the byte range before it clamps. They must be
// back within 0 to 255 when they reach Canvas::span, which cuts them to a byte.
struct Rgb
{
    int r, g, b;
};

// Scrambles 32 bits with xor-shifts and multiplications, so that neighbouring inputs such as k and
// k + 1 land far apart. Both factors are odd and unsigned overflow wraps, which makes each step
// reversible: two different inputs never share a result. Zero stays zero. Changing a constant
// moves the clouds, petals, stars and ores.
std::uint32_t mix(std::uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// Adds one amount to the three channels and clamps: {250, 190, 110} plus 20 becomes {255, 210,
// 130}. Unclamped, 270 would wrap to 14 as a byte.
Rgb shade(Rgb c, int amount)
{
    const auto clamp = [](int v) { return std::clamp(v, 0, 255); };
    return {clamp(c.r + amount), clamp(c.g + amount), clamp(c.b + amount)};
}

Rgb blend(Rgb a, Rgb b, double t)
{
    const auto at = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
    return {at(a.r, b.r), at(a.g, b.g), at(a.b, b.b)};
}

// Coordinates run right and down from the top left corner. Right and bottom bounds are exclusive,
// so two areas that share a bound neither overlap nor leave a gap.
class Canvas
{
public:
    Canvas(int width, int height)
        : w(width)
        , h(height)
        , _pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 3)
    {}

    const int w, h;

    // Row y from x0 up to (not including) x1, clipped to the picture.
    void span(int y, int x0, int x1, Rgb c)
    {
        // Rows outside the picture are dropped before the index is computed. When clipping leaves
        // x1 at or before x0, the loop draws nothing.
        if (y < 0 || y >= h)
            return;
        x0 = std::max(x0, 0);
        x1 = std::min(x1, w);
        for (int x = x0; x < x1; ++x) {
            const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3;
            _pixels[at] = static_cast<std::uint8_t>(c.r);
            _pixels[at + 1] = static_cast<std::uint8_t>(c.g);
            _pixels[at + 2] = static_cast<std::uint8_t>(c.b);
        }
    }

    void rect(int x0, int y0, int x1, int y1, Rgb c)
    {
        for (int y = std::max(y0, 0); y < std::min(y1, h); ++y)
            span(y, x0, x1, c);
    }

    // Top to bottom, one colour a row.
    void gradient(int y0, int y1, Rgb top, Rgb bottom)
    {
        // The last row is y1 - 1, so dividing by y1 - y0 - 1 gives it exactly the bottom colour:
        // five rows get t = 0, 0.25, 0.5, 0.75 and 1. A single row would divide by zero and takes
        // the top colour instead. t counts from the unclipped y0, so clipping does not shift the
        // colours.
        for (int y = std::max(y0, 0); y < std::min(y1, h); ++y)
            span(y, 0, w, blend(top, bottom, y1 - y0 > 1 ? double(y - y0) / (y1 - y0 - 1) : 0.0));
    }

    void disc(double cx, double cy, double radius, Rgb c)
    {
        for (int y = static_cast<int>(cy - radius); y <= static_cast<int>(cy + radius) + 1; ++y) {
            // Measures from the middle of the row, which keeps the disc symmetric: with cy = 10
            // and radius 3, rows 7 to 12 are drawn, and row 7 has dy = -2.5 and a half width of
            // about 1.66. The loop range is slightly too wide, so rows beyond the radius are
            // skipped before the square root would get a negative number.
            const double dy = y + 0.5 - cy;
            if (dy * dy > radius * radius)
                continue;
            const double half = std::sqrt(radius * radius - dy * dy);
            span(y, static_cast<int>(std::lround(cx - half)), static_cast<int>(std::lround(cx + half)), c);
        }
    }

    // A triangle standing on row `baseY`, its peak at (peakX, peakY).
    void peak(double peakX, int peakY, int baseY, double halfWidth, Rgb c)
    {
        for (int y = std::max(peakY, 0); y < std::min(baseY, h); ++y) {
            // The + 1 gives the top row some width and lets the last row, baseY - 1, reach the
            // full halfWidth: over 10 rows with halfWidth 20, half runs 2, 4, 6 up to 20.
            const double half = halfWidth * (y - peakY + 1) / std::max(1, baseY - peakY);
            span(y, static_cast<int>(std::lround(peakX - half)), static_cast<int>(std::lround(peakX + half)),
                 c);
        }
    }

    // Square blocks of `size` pixels in shades of `base`, the way the game draws its ground.
    void blocks(int x0, int y0, int x1, int y1, int size, Rgb base, int spread, std::uint32_t seed)
    {
        for (int by = y0; by < y1; by += size) {
            for (int bx = x0; bx < x1; bx += size) {
                // The shade depends on the block's position and the seed alone. Areas that meet in
                // one scene get different seeds (v, v + 1) so that their patterns are not tied
                // together.
                const auto n = mix(seed ^ mix(static_cast<std::uint32_t>(bx * 7919 + by * 104729)));
                // A spread of 8 takes the remainder by 17, 0 to 16, and shifts it down to -8 to 8.
                const int amount =
                    spread > 0 ? static_cast<int>(n % static_cast<std::uint32_t>(2 * spread + 1)) - spread
                               : 0;
                rect(bx, by, std::min(bx + size, x1), std::min(by + size, y1), shade(base, amount));
            }
        }
    }

    std::string png() const { return encodePngPacked(w, h, _pixels); }

private:
    std::vector<std::uint8_t> _pixels;
};

void sunset(Canvas &c, std::uint32_t v)
{
    // The horizon lies at 55 to 64 % of the height, which also keeps c.h - horizon, a divisor
    // further down, above zero.
    const int horizon = c.h * (55 + static_cast<int>(v % 10)) / 100;
    c.gradient(0, horizon, {70, 40, 110}, {250, 150 + static_cast<int>(v % 40), 80});
    const double sunX = c.w * (0.3 + 0.4 * (v % 7) / 6.0);
    // The centre is 5 % of the height above the horizon and the radius 9 %, so the lowest 4 %
    // hangs below it. The sea has to be painted afterwards to cover that part, which makes the sun
    // look half sunk.
    c.disc(sunX, horizon - c.h * 0.05, c.h * 0.09, {255, 220, 120});
    c.gradient(horizon, c.h, {40, 70, 130}, {15, 30, 70});
    // The sun's path on the water, in broken strokes.
    for (int y = horizon + 4, k = 0; y < c.h; y += 6, ++k) {
        // The strokes narrow from about 6 % of the width on either side to 3 pixels towards the
        // bottom edge.
        const int half = static_cast<int>(c.w * 0.06 * (1.0 - double(y - horizon) / (c.h - horizon)) + 3);
        const int wobble = static_cast<int>(mix(v + static_cast<std::uint32_t>(k)) % 9) - 4;
        c.rect(static_cast<int>(sunX) - half + wobble, y, static_cast<int>(sunX) + half + wobble, y + 2,
               {250, 190, 110});
    }
}

void meadowHouse(Canvas &c, std::uint32_t v)
{
    const int ground = c.h * 68 / 100;
    // One block of the house and ground. The minimum of 8 also keeps unit / 2, the height of a
    // plank row, from becoming a zero divisor.
    const int unit = std::max(8, c.w / 48);
    c.gradient(0, ground, {110, 170, 240}, {190, 225, 250});
    for (int k = 0; k < 3; ++k) {
        const int cx =
            static_cast<int>(mix(v * 3 + static_cast<std::uint32_t>(k)) % static_cast<std::uint32_t>(c.w));
        const int cy = c.h / 10 + k * c.h / 12;
        c.rect(cx, cy, cx + unit * 6, cy + unit, {250, 250, 250});
        c.rect(cx + unit, cy - unit, cx + unit * 4, cy, {250, 250, 250});
    }
    c.blocks(0, ground, c.w, ground + unit, unit, {95, 160, 60}, 8, v);
    c.blocks(0, ground + unit, c.w, c.h, unit, {130, 90, 55}, 10, v + 1);
    const int left = c.w / 4 + static_cast<int>(v % 5) * unit;
    const int right = left + unit * 10;
    const int top = ground - unit * 6;
    for (int y = top; y < ground; ++y)
        c.span(y, left, right, (y - top) / (unit / 2) % 2 == 0 ? Rgb{185, 140, 85} : Rgb{165, 120, 70});
    // Each step is one unit higher and one unit shorter at both ends, so the roof goes from 12
    // units wide, overhanging the 10 unit wall, to 10, 8, 6 and 4.
    for (int step = 0; step < 5; ++step)
        c.rect(left - unit + step * unit, top - (step + 1) * unit, right + unit - step * unit,
               top - step * unit, {110, 70, 45});
    c.rect(left + unit * 2, top + unit * 2, left + unit * 4, top + unit * 4, {170, 215, 240});
    c.rect(right - unit * 4, ground - unit * 4, right - unit * 2, ground, {90, 60, 35});
}

void cherryTrees(Canvas &c, std::uint32_t v)
{
    const int ground = c.h * 75 / 100;
    c.gradient(0, ground, {200, 225, 250}, {250, 240, 245});
    c.peak(c.w * 0.7, c.h / 3, ground, c.w * 0.5, {170, 200, 170});
    c.gradient(ground, c.h, {120, 180, 90}, {90, 140, 70});
    const Rgb pinks[] = {{245, 170, 200}, {250, 195, 215}, {235, 140, 180}};
    for (int t = 0; t < 3; ++t) {
        const double x = c.w * (0.18 + 0.3 * t) + static_cast<double>(v % 9) * 4;
        const double r = c.h * (0.14 + 0.02 * ((v + static_cast<std::uint32_t>(t)) % 3));
        // The trunk rises to 1.4 r, while the main crown is centred at 1.6 r and reaches down to
        // 0.6 r. Painting the crown second hides the trunk's top end.
        c.rect(static_cast<int>(x - r * 0.12), ground - static_cast<int>(r * 1.4),
               static_cast<int>(x + r * 0.12), ground + 6, {110, 75, 60});
        c.disc(x, ground - r * 1.6, r, pinks[t % 3]);
        c.disc(x - r * 0.6, ground - r * 1.3, r * 0.7, pinks[(t + 1) % 3]);
        c.disc(x + r * 0.6, ground - r * 1.35, r * 0.7, pinks[(t + 2) % 3]);
    }
    for (std::uint32_t k = 0; k < 60; ++k) {
        // x and y of a petal come from different bits of one hash, so they do not move in step.
        const auto n = mix(v * 131 + k);
        const int x = static_cast<int>(n % static_cast<std::uint32_t>(c.w));
        const int y = static_cast<int>((n >> 12) % static_cast<std::uint32_t>(c.h));
        c.rect(x, y, x + 4, y + 3, pinks[k % 3]);
    }
}

void nightSky(Canvas &c, std::uint32_t v)
{
    const Rgb top = {10, 15, 45}, bottom = {45, 40, 95};
    c.gradient(0, c.h, top, bottom);
    for (std::uint32_t k = 0; k < 140; ++k) {
        const auto n = mix(v * 977 + k);
        const int x = static_cast<int>(n % static_cast<std::uint32_t>(c.w));
        // Stars stay in the upper two thirds.
        const int y = static_cast<int>((n >> 11) % static_cast<std::uint32_t>(c.h * 2 / 3));
        const int size = (n >> 28) % 4 == 0 ? 3 : 2;
        c.rect(x, y, x + size, y + size, {255, 250, 220});
    }
    // The crescent is a bright disc with a slightly smaller one, in a sky colour, laid over its
    // upper right. That second disc is centred at 0.25 - 0.02 = 0.23 of the height, hence t = 0.23
    // in the blend. It must follow the stars and the bright disc to cover both.
    const double mx = c.w * (0.65 + 0.05 * (v % 4)), my = c.h * 0.25, mr = c.h * 0.1;
    c.disc(mx, my, mr, {250, 240, 190});
    // The shadow takes the sky's colour at the moon's height.
    c.disc(mx + mr * 0.45, my - mr * 0.2, mr * 0.9, blend(top, bottom, (my - mr * 0.2) / c.h));
    c.peak(c.w * 0.25, c.h / 2, c.h, c.w * 0.6, {25, 30, 50});
    c.peak(c.w * 0.8, c.h * 3 / 5, c.h, c.w * 0.5, {18, 22, 40});
    const int unit = std::max(6, c.w / 64);
    for (int k = 0; k < 4; ++k)
        c.rect(c.w / 5 + k * unit * 3, c.h * 4 / 5, c.w / 5 + k * unit * 3 + unit, c.h * 4 / 5 + unit,
               {250, 200, 90});
}

void cave(Canvas &c, std::uint32_t v)
{
    const int unit = std::max(12, c.w / 32);
    c.blocks(0, 0, c.w, c.h, unit, {110, 110, 115}, 14, v);
    c.blocks(c.w / 6, c.h / 4, c.w * 5 / 6, c.h * 3 / 4, unit, {40, 38, 45}, 6, v + 7);
    const Rgb ores[] = {{90, 220, 230}, {240, 200, 60}, {200, 40, 40}, {60, 200, 90}};
    for (std::uint32_t k = 0; k < 9; ++k) {
        const auto n = mix(v * 53 + k);
        // Dividing and multiplying by unit snaps the ore to the grid of the stone blocks, which
        // starts at the top left corner.
        const int bx = static_cast<int>(n % static_cast<std::uint32_t>(c.w / unit)) * unit;
        const int by = static_cast<int>((n >> 10) % static_cast<std::uint32_t>(c.h / unit)) * unit;
        const Rgb ore = ores[(n >> 24) % 4];
        c.rect(bx, by, bx + unit, by + unit, {110, 110, 115});
        c.rect(bx + unit / 8, by + unit / 8, bx + unit / 2, by + unit / 2, ore);
        c.rect(bx + unit / 2, by + unit / 2, bx + unit * 7 / 8, by + unit * 7 / 8, shade(ore, -30));
        c.rect(bx + unit / 2, by + unit / 8, bx + unit * 3 / 4, by + unit * 3 / 8, shade(ore, 20));
    }
    // Painted after the ores, so any that fell into the two lowest units disappear under the lava.
    const int lava = c.h - unit * 2;
    c.blocks(0, lava, c.w, c.h, unit, {230, 110, 30}, 20, v + 3);
    c.rect(c.w / 2 - 3, c.h / 2 - unit, c.w / 2 + 3, c.h / 2 + unit, {120, 85, 50});
    c.rect(c.w / 2 - 4, c.h / 2 - unit - 8, c.w / 2 + 4, c.h / 2 - unit, {255, 210, 90});
}

void mountainLake(Canvas &c, std::uint32_t v)
{
    const int shore = c.h * 62 / 100;
    c.gradient(0, shore, {120, 180, 230}, {215, 235, 250});
    for (int k = 0; k < 3; ++k) {
        const double x = c.w * (0.2 + 0.3 * k) + static_cast<double>(v % 11) * 3;
        const int top = c.h / 6 + ((k + static_cast<int>(v)) % 3) * c.h / 14;
        c.peak(x, top, shore, c.w * 0.28, {95 + 10 * k, 105 + 10 * k, 125});
        // The snow cap repeats the mountain's tip with a quarter of the height and a quarter of
        // the half width, so its slopes follow the same lines.
        c.peak(x, top, top + (shore - top) / 4, c.w * 0.28 / 4, {245, 248, 252});
    }
    c.gradient(shore, c.h, {90, 140, 190}, {40, 80, 130});
    // The remainder scatters the ripples without the variant. At a width of 640 each one starts
    // 333 % 320 = 13 pixels further right than the last, until it wraps.
    for (int y = shore + 5; y < c.h; y += 9)
        c.rect(c.w / 8 + (y * 37) % (c.w / 2), y, c.w / 8 + (y * 37) % (c.w / 2) + c.w / 10, y + 2,
               {150, 190, 225});
    for (int k = 0; k < 5; ++k) {
        const double x = c.w * (0.05 + 0.08 * k);
        c.peak(x, shore - c.h / 5 - (k % 2) * 10, shore, c.w * 0.035, {40, 90, 60});
    }
}

void farm(Canvas &c, std::uint32_t v)
{
    const int horizon = c.h * 45 / 100;
    c.gradient(0, horizon, {140, 195, 245}, {220, 240, 250});
    c.disc(c.w * 0.85, c.h * 0.15, c.h * 0.07, {255, 235, 140});
    const Rgb crops[] = {{215, 190, 80}, {110, 170, 60}, {150, 100, 60}};
    for (int y = horizon, row = 0; y < c.h; ++row) {
        // Field strips grow by 2 pixels a row, 4, 6, 8 and so on, which makes them seem to come
        // nearer. y advances in the body because the step differs each time.
        const int height = 4 + row * 2;
        c.rect(0, y, c.w, y + height, crops[(row + static_cast<int>(v)) % 3]);
        y += height;
    }
    const int unit = std::max(8, c.w / 60);
    for (int x = 0; x < c.w; x += unit * 4)
        c.rect(x, horizon - unit * 3, x + unit, horizon + unit, {140, 100, 60});
    c.rect(0, horizon - unit * 2, c.w, horizon - unit * 2 + unit / 2, {140, 100, 60});
    c.rect(0, horizon - unit, c.w, horizon - unit + unit / 2, {140, 100, 60});
    for (int k = 0; k < 3; ++k) {
        const int x = c.w / 5 + k * c.w / 4 + static_cast<int>(v % 7) * unit;
        const int y = c.h * 3 / 4 + (k % 2) * unit * 2;
        c.rect(x, y, x + unit * 3, y + unit * 3, {230, 130, 30});
        c.rect(x + unit, y - unit / 2, x + unit * 2, y, {80, 130, 40});
    }
}

void slime(Canvas &c, std::uint32_t v)
{
    const Rgb backgrounds[] = {{245, 225, 200}, {210, 230, 245}, {235, 215, 240}, {220, 240, 215}};
    c.rect(0, 0, c.w, c.h, backgrounds[v % 4]);
    c.blocks(0, c.h * 4 / 5, c.w, c.h, std::max(10, c.w / 24), {95, 160, 60}, 8, v);
    // The body is half the shorter side and stands on the ground line at 4/5 of the height. The
    // face is placed in eighths and sixteenths of it, so it scales along.
    const int size = std::min(c.w, c.h) / 2;
    const int x0 = (c.w - size) / 2, y0 = c.h * 4 / 5 - size;
    c.rect(x0, y0, x0 + size, y0 + size, {120, 200, 100});
    c.rect(x0 + size / 8, y0 + size / 8, x0 + size * 7 / 8, y0 + size * 7 / 8, {100, 180, 80});
    const int eye = size / 8;
    c.rect(x0 + size / 4, y0 + size * 3 / 8, x0 + size / 4 + eye, y0 + size * 3 / 8 + eye, {30, 60, 30});
    c.rect(x0 + size * 5 / 8, y0 + size * 3 / 8, x0 + size * 5 / 8 + eye, y0 + size * 3 / 8 + eye,
           {30, 60, 30});
    c.rect(x0 + size * 7 / 16, y0 + size * 5 / 8, x0 + size * 9 / 16, y0 + size * 5 / 8 + eye / 2,
           {40, 90, 40});
}

} // namespace

std::string draw(int scene, int width, int height, std::uint32_t variant)
{
    // Sides below 16 are raised to 16, so a zero or negative size still gives a small picture and
    // a valid buffer.
    Canvas canvas(std::max(width, 16), std::max(height, 16));
    // In C++ the remainder of a negative number is negative or zero, so sceneCount is added and
    // the remainder taken again: -1 becomes 7, and 8 becomes 0.
    switch (((scene % sceneCount) + sceneCount) % sceneCount) {
    case 0:
        sunset(canvas, variant);
        break;
    case 1:
        meadowHouse(canvas, variant);
        break;
    case 2:
        cherryTrees(canvas, variant);
        break;
    case 3:
        nightSky(canvas, variant);
        break;
    case 4:
        cave(canvas, variant);
        break;
    case 5:
        mountainLake(canvas, variant);
        break;
    case 6:
        farm(canvas, variant);
        break;
    default:
        slime(canvas, variant);
        break;
    }
    return canvas.png();
}

} // namespace postpictures

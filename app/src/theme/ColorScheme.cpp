/*
 * Fills a scheme's role colours from a seed or by mixing two schemes slot by slot, and carries the
 * dark flag along with them.
 */
#include "theme/ColorScheme.h"

#include <algorithm>
#include <cmath>

ColorScheme::ColorScheme()
{
    _argb.fill(0xFF000000u);
}

ColorScheme::ColorScheme(const material::Scheme &argb, bool dark)
    : _argb(argb)
    , _dark(dark)
{}

ColorScheme ColorScheme::fromSeed(QRgb seed, bool dark)
{
    return ColorScheme(material::tonalSpot(seed, dark), dark);
}

ColorScheme ColorScheme::lerp(const ColorScheme &a, const ColorScheme &b, qreal t)
{
    t = std::clamp<qreal>(t, 0, 1);
    material::Scheme out{};
    // Rounds to the nearest step: 10 to 20 at t = 0.25 is 12.5, stored as 13.
    auto mix = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    for (size_t i = 0; i < out.size(); ++i) {
        const QRgb p = a._argb[i], q = b._argb[i];
        out[i] = qRgba(mix(qRed(p), qRed(q)), mix(qGreen(p), qGreen(q)), mix(qBlue(p), qBlue(q)),
                       mix(qAlpha(p), qAlpha(q)));
    }
    // A flag cannot be mixed, so it switches at the midpoint.
    return ColorScheme(out, t < 0.5 ? a._dark : b._dark);
}

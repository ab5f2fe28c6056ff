/*
 * Turns a tone into an ARGB colour by solving the palette's hue and chroma for it, except at tone
 * 99 of yellow hues, which is blended from two neighbouring tones.
 */
#include "TonalPalette.h"

#include "ColorUtils.h"
#include "HctSolver.h"

namespace material {

namespace {

bool isYellow(double hue)
{
    return hue >= 105 && hue < 125;
}

uint32_t averageArgb(uint32_t argb1, uint32_t argb2)
{
    const int red1 = int((argb1 >> 16) & 0xff);
    const int green1 = int((argb1 >> 8) & 0xff);
    const int blue1 = int(argb1 & 0xff);
    const int red2 = int((argb2 >> 16) & 0xff);
    const int green2 = int((argb2 >> 8) & 0xff);
    const int blue2 = int(argb2 & 0xff);
    const int red = int(jsRound((red1 + red2) / 2.0));
    const int green = int(jsRound((green1 + green2) / 2.0));
    const int blue = int(jsRound((blue1 + blue2) / 2.0));
    return argbFromRgb(red, green, blue);
}

} // namespace

uint32_t TonalPalette::tone(double tone) const
{
    // Tones 98 and 100 miss this branch, so the nested calls go one level deep.
    if (tone == 99 && isYellow(m_hue))
        return averageArgb(this->tone(98), this->tone(100));
    return solveToInt(m_hue, m_chroma, tone);
}

} // namespace material

// Colours of one HCT hue and chroma at any tone (palettes/tonal_palette.js of
// @material/material-color-utilities 0.4.0, without the key colour, which no
// tonal-spot role uses).
#pragma once

#include <cstdint>

namespace material {

class TonalPalette
{
public:
    TonalPalette(double hue, double chroma)
        : m_hue(hue)
        , m_chroma(chroma)
    {}

    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }

    // The ARGB colour of this palette at `tone` (L*, 0..100).
    uint32_t tone(double tone) const;

private:
    double m_hue;
    double m_chroma;
};

} // namespace material

// CAM16 appearance model under the default viewing conditions
// (hct/viewing_conditions.js and hct/cam16.js of
// @material/material-color-utilities 0.4.0), reduced to what HCT needs.
#pragma once

#include "ColorUtils.h"

#include <cstdint>

namespace material {

struct ViewingConditions
{
    double n;
    double aw;
    double nbb;
    double ncb;
    double c;
    double nc;
    Vec3 rgbD;
    double fl;
    double fLRoot;
    double z;

    // ViewingConditions.make() with its default arguments: D65 white point,
    // adapting luminance of (200 / pi) * Y(L* 50) / 100, background L* 50,
    // average surround, illuminant not discounted.
    static ViewingConditions make();
    // ViewingConditions.DEFAULT, computed once.
    static const ViewingConditions &defaults();
};

// The hue (degrees, [0, 360)) and chroma of a colour in CAM16 under the
// default viewing conditions: the H and C of HCT.
struct HueChroma
{
    double hue;
    double chroma;
};

HueChroma cam16HueChroma(uint32_t argb);

} // namespace material

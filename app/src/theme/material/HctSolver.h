// HCT -> sRGB solver (hct/hct_solver.js of
// @material/material-color-utilities 0.4.0).
#pragma once

#include <cstdint>

namespace material {

// The ARGB colour with the given HCT hue (degrees) and tone (L*, 0..100) and
// the chroma nearest to `chroma` that sRGB allows: Hct.from(h, c, t).toInt().
uint32_t solveToInt(double hueDegrees, double chroma, double lstar);

} // namespace material

// Colour arithmetic shared by the Material colour port (utils/color_utils.js
// and utils/math_utils.js of @material/material-color-utilities 0.4.0).
// Every expression keeps the library's operation order, so that the
// floating-point results are the same.
#pragma once

#include <array>
#include <cstdint>

namespace material {

using Vec3 = std::array<double, 3>;

// JavaScript's Math.round: the nearest integer, halves rounded up.
double jsRound(double x);

double clampDouble(double min, double max, double input);
double signum(double num);
double lerp(double start, double stop, double amount);
// Degrees into [0, 360).
double sanitizeDegreesDouble(double degrees);
Vec3 matrixMultiply(const Vec3 &row, const std::array<Vec3, 3> &matrix);

uint32_t argbFromRgb(int red, int green, int blue);
// sRGB component 0..255 to linear RGB 0..100.
double linearized(int rgbComponent);
// Linear RGB 0..100 to sRGB component 0..255 (rounded and clamped).
int delinearized(double rgbComponent);
uint32_t argbFromLinrgb(const Vec3 &linrgb);
uint32_t argbFromLstar(double lstar);
// CIE L* <-> relative luminance Y (0..100).
double yFromLstar(double lstar);
double lstarFromY(double y);

} // namespace material

/*
 * Converts between sRGB components, linear light, luminance Y and L*, and supplies the small
 * numeric helpers those conversions use. Linear values and Y run from 0 to 100, whereas the Lab
 * helper functions work on fractions, so callers scale by 100 at the boundary. Packed colours
 * produced here are always opaque.
 */
#include "ColorUtils.h"

#include <cmath>

namespace material {

namespace {

double labF(double t)
{
    const double e = 216.0 / 24389.0;
    const double kappa = 24389.0 / 27.0;
    if (t > e)
        return std::pow(t, 1.0 / 3.0);
    return (kappa * t + 16) / 116;
}

double labInvf(double ft)
{
    const double e = 216.0 / 24389.0;
    const double kappa = 24389.0 / 27.0;
    const double ft3 = ft * ft * ft;
    // Testing the cube against the same threshold as labF() makes both functions change branch at
    // the same point, so they remain inverses.
    if (ft3 > e)
        return ft3;
    return (116 * ft - 16) / kappa;
}

// JavaScript's `value & 255` for the integral doubles the colour code
// produces (NaN, which JavaScript turns into 0, included).
int lowByte(double value)
{
    // Casting NaN or infinity to an integer is undefined in C++, so they are caught first.
    if (!std::isfinite(value))
        return 0;
    return static_cast<int>(static_cast<int64_t>(value) & 255);
}

} // namespace

double jsRound(double x)
{
    // Differs from std::round for negative halves: -2.5 gives -2 here, not -3.
    const double floor = std::floor(x);
    // x - floor(x) is exact for every double, so the halfway test is too.
    return (x - floor >= 0.5) ? floor + 1.0 : floor;
}

double clampDouble(double min, double max, double input)
{
    if (input < min)
        return min;
    if (input > max)
        return max;
    return input;
}

double signum(double num)
{
    if (num < 0)
        return -1;
    if (num == 0)
        return 0;
    // NaN fails both comparisons and also ends up here.
    return 1;
}

double lerp(double start, double stop, double amount)
{
    return (1.0 - amount) * start + amount * stop;
}

double sanitizeDegreesDouble(double degrees)
{
    // fmod keeps the sign of its input: -750 leaves -30, which the next step lifts to 330.
    degrees = std::fmod(degrees, 360.0);
    if (degrees < 0)
        degrees = degrees + 360.0;
    return degrees;
}

Vec3 matrixMultiply(const Vec3 &row, const std::array<Vec3, 3> &matrix)
{
    // Each inner array is a matrix row, so the vector is multiplied as a column in spite of its
    // parameter name.
    const double a = row[0] * matrix[0][0] + row[1] * matrix[0][1] + row[2] * matrix[0][2];
    const double b = row[0] * matrix[1][0] + row[1] * matrix[1][1] + row[2] * matrix[1][2];
    const double c = row[0] * matrix[2][0] + row[1] * matrix[2][1] + row[2] * matrix[2][2];
    return {a, b, c};
}

uint32_t argbFromRgb(int red, int green, int blue)
{
    // The mask wraps instead of clamping, so 256 would become 0; components must already be in
    // range.
    return 0xFF000000u | (uint32_t(red & 255) << 16) | (uint32_t(green & 255) << 8) | uint32_t(blue & 255);
}

double linearized(int rgbComponent)
{
    const double normalized = rgbComponent / 255.0;
    if (normalized <= 0.040449936)
        return normalized / 12.92 * 100.0;
    return std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
}

int delinearized(double rgbComponent)
{
    const double normalized = rgbComponent / 100.0;
    double delinearized = 0.0;
    // Negative input takes this linear branch, avoiding a fractional power of a negative number,
    // and is later clamped to 0.
    if (normalized <= 0.0031308)
        delinearized = normalized * 12.92;
    else
        delinearized = 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    // clampInt(0, 255, Math.round(...)) on a double, then used as an integer.
    return lowByte(clampDouble(0, 255, jsRound(delinearized * 255.0)));
}

uint32_t argbFromLinrgb(const Vec3 &linrgb)
{
    const int r = delinearized(linrgb[0]);
    const int g = delinearized(linrgb[1]);
    const int b = delinearized(linrgb[2]);
    return argbFromRgb(r, g, b);
}

uint32_t argbFromLstar(double lstar)
{
    const double y = yFromLstar(lstar);
    const int component = delinearized(y);
    // For a neutral grey every linear component equals Y: L* 50 gives Y of about 18.42 and
    // component 119.
    return argbFromRgb(component, component, component);
}

double yFromLstar(double lstar)
{
    return 100.0 * labInvf((lstar + 16.0) / 116.0);
}

double lstarFromY(double y)
{
    return labF(y / 100.0) * 116.0 - 16.0;
}

} // namespace material

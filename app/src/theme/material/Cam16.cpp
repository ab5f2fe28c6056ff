/*
 * Computes the hue and chroma of an sRGB colour in the CAM16 model. The viewing conditions are
 * worked out once and shared by every conversion. A conversion goes from linear RGB to XYZ, then
 * to cone-like responses that are adapted to the white point and compressed, and finally to
 * opponent axes that give the hue angle and, after scaling, the chroma.
 */
#include "Cam16.h"

#include <cmath>
#include <numbers>

namespace material {

ViewingConditions ViewingConditions::make()
{
    const Vec3 whitePoint = {95.047, 100.0, 108.883}; // D65
    // Y at L* 50 is about 18.42, so this comes to about 11.73.
    const double adaptingLuminance = (200.0 / std::numbers::pi) * yFromLstar(50.0) / 100.0;
    const double backgroundLstar = 50.0;
    const double surround = 2.0;
    const bool discountingIlluminant = false;

    const Vec3 &xyz = whitePoint;
    const double rW = xyz[0] * 0.401288 + xyz[1] * 0.650173 + xyz[2] * -0.051461;
    const double gW = xyz[0] * -0.250268 + xyz[1] * 1.204414 + xyz[2] * 0.045854;
    const double bW = xyz[0] * -0.002079 + xyz[1] * 0.048952 + xyz[2] * 0.953127;
    // With surround 2.0, f is 1.0 and c takes the upper branch, ending at 0.69.
    const double f = 0.8 + surround / 10.0;
    const double c = f >= 0.9 ? lerp(0.59, 0.69, (f - 0.9) * 10.0) : lerp(0.525, 0.59, (f - 0.8) * 10.0);
    double d =
        discountingIlluminant ? 1.0 : f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
    // The degree of adaptation must stay within 0 to 1; for these conditions it is about 0.845.
    d = d > 1.0 ? 1.0 : d < 0.0 ? 0.0 : d;
    const double nc = f;
    // Mixes full adaptation (100 / response) with none (1.0) in the proportion d for each channel.
    const Vec3 rgbD = {
        d * (100.0 / rW) + 1.0 - d,
        d * (100.0 / gW) + 1.0 - d,
        d * (100.0 / bW) + 1.0 - d,
    };
    const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
    const double k4 = k * k * k * k;
    const double k4F = 1.0 - k4;
    const double fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
    const double n = yFromLstar(backgroundLstar) / whitePoint[1];
    const double z = 1.48 + std::sqrt(n);
    const double nbb = 0.725 / std::pow(n, 0.2);
    const double ncb = nbb;
    const Vec3 rgbAFactors = {
        std::pow((fl * rgbD[0] * rW) / 100.0, 0.42),
        std::pow((fl * rgbD[1] * gW) / 100.0, 0.42),
        std::pow((fl * rgbD[2] * bW) / 100.0, 0.42),
    };
    const Vec3 rgbA = {
        (400.0 * rgbAFactors[0]) / (rgbAFactors[0] + 27.13),
        (400.0 * rgbAFactors[1]) / (rgbAFactors[1] + 27.13),
        (400.0 * rgbAFactors[2]) / (rgbAFactors[2] + 27.13),
    };
    // The achromatic response of the white point itself, against which cam16HueChroma() later
    // measures a colour's lightness.
    const double aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * nbb;
    // Positional initialisation: the order must match the field order of ViewingConditions, since
    // swapped doubles would still compile.
    return ViewingConditions{n, aw, nbb, ncb, c, nc, rgbD, fl, std::pow(fl, 0.25), z};
}

const ViewingConditions &ViewingConditions::defaults()
{
    // A function-local static is initialised on first use, and the language makes that
    // initialisation thread-safe.
    static const ViewingConditions conditions = make();
    return conditions;
}

// The alpha byte is ignored, so colours differing only in opacity give the same result.
HueChroma cam16HueChroma(uint32_t argb)
{
    // Cam16.fromIntInViewingConditions, up to the chroma.
    const ViewingConditions &vc = ViewingConditions::defaults();
    const int red = int((argb & 0x00ff0000u) >> 16);
    const int green = int((argb & 0x0000ff00u) >> 8);
    const int blue = int(argb & 0x000000ffu);
    const double redL = linearized(red);
    const double greenL = linearized(green);
    const double blueL = linearized(blue);
    const double x = 0.41233895 * redL + 0.35762064 * greenL + 0.18051042 * blueL;
    const double y = 0.2126 * redL + 0.7152 * greenL + 0.0722 * blueL;
    const double z = 0.01932141 * redL + 0.11916382 * greenL + 0.95034478 * blueL;
    const double rC = 0.401288 * x + 0.650173 * y - 0.051461 * z;
    const double gC = -0.250268 * x + 1.204414 * y + 0.045854 * z;
    const double bC = -0.002079 * x + 0.048952 * y + 0.953127 * z;
    const double rD = vc.rgbD[0] * rC;
    const double gD = vc.rgbD[1] * gC;
    const double bD = vc.rgbD[2] * bC;
    // The power is taken of the magnitude because a negative base with a fractional exponent gives
    // NaN; signum() restores the sign below.
    const double rAF = std::pow((vc.fl * std::abs(rD)) / 100.0, 0.42);
    const double gAF = std::pow((vc.fl * std::abs(gD)) / 100.0, 0.42);
    const double bAF = std::pow((vc.fl * std::abs(bD)) / 100.0, 0.42);
    const double rA = (signum(rD) * 400.0 * rAF) / (rAF + 27.13);
    const double gA = (signum(gD) * 400.0 * gAF) / (gAF + 27.13);
    const double bA = (signum(bD) * 400.0 * bAF) / (bAF + 27.13);
    const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
    const double b = (rA + gA - 2.0 * bA) / 9.0;
    const double u = (20.0 * rA + 20.0 * gA + 21.0 * bA) / 20.0;
    const double p2 = (40.0 * rA + 20.0 * gA + bA) / 20.0;
    const double atan2 = std::atan2(b, a);
    const double atanDegrees = (atan2 * 180.0) / std::numbers::pi;
    // atan2 yields -180 to 180 degrees, so -30 becomes 330 here.
    const double hue = sanitizeDegreesDouble(atanDegrees);
    const double ac = p2 * vc.nbb;
    // Lightness is needed only to scale the chroma and is not returned.
    const double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
    // Hues below 20.14 are moved up one turn, so 10 is treated as 370 in the eccentricity term.
    const double huePrime = hue < 20.14 ? hue + 360 : hue;
    const double eHue = 0.25 * (std::cos((huePrime * std::numbers::pi) / 180.0 + 2.0) + 3.8);
    const double p1 = (50000.0 / 13.0) * eHue * vc.nc * vc.ncb;
    // For black, a, b and u are all 0; the 0.305 keeps the division defined and the chroma comes
    // out as 0.
    const double t = (p1 * std::sqrt(a * a + b * b)) / (u + 0.305);
    const double alpha = std::pow(t, 0.9) * std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    const double c = alpha * std::sqrt(j / 100.0);
    return {hue, c};
}

} // namespace material

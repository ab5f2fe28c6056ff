#include "Contrast.h"

#include "ColorUtils.h"

#include <cmath>

namespace material::contrast {

double ratioOfTones(double toneA, double toneB)
{
    toneA = clampDouble(0.0, 100.0, toneA);
    toneB = clampDouble(0.0, 100.0, toneB);
    return ratioOfYs(yFromLstar(toneA), yFromLstar(toneB));
}

double ratioOfYs(double y1, double y2)
{
    const double lighter = y1 > y2 ? y1 : y2;
    const double darker = (lighter == y2) ? y1 : y2;
    return (lighter + 5.0) / (darker + 5.0);
}

double lighter(double tone, double ratio)
{
    if (tone < 0.0 || tone > 100.0)
        return -1.0;
    const double darkY = yFromLstar(tone);
    const double lightY = ratio * (darkY + 5.0) - 5.0;
    const double realContrast = ratioOfYs(lightY, darkY);
    const double delta = std::abs(realContrast - ratio);
    if (realContrast < ratio && delta > 0.04)
        return -1;
    // Ensure gamut mapping, which requires a 'range' on tone, will still
    // result the correct ratio by darkening slightly.
    const double returnValue = lstarFromY(lightY) + 0.4;
    if (returnValue < 0 || returnValue > 100)
        return -1;
    return returnValue;
}

double darker(double tone, double ratio)
{
    if (tone < 0.0 || tone > 100.0)
        return -1.0;
    const double lightY = yFromLstar(tone);
    const double darkY = ((lightY + 5.0) / ratio) - 5.0;
    const double realContrast = ratioOfYs(lightY, darkY);
    const double delta = std::abs(realContrast - ratio);
    if (realContrast < ratio && delta > 0.04)
        return -1;
    // Ensure gamut mapping, which requires a 'range' on tone, will still
    // result the correct ratio by darkening slightly.
    const double returnValue = lstarFromY(darkY) - 0.4;
    if (returnValue < 0 || returnValue > 100)
        return -1;
    return returnValue;
}

double lighterUnsafe(double tone, double ratio)
{
    const double lighterSafe = lighter(tone, ratio);
    return (lighterSafe < 0.0) ? 100.0 : lighterSafe;
}

double darkerUnsafe(double tone, double ratio)
{
    const double darkerSafe = darker(tone, ratio);
    return (darkerSafe < 0.0) ? 0.0 : darkerSafe;
}

} // namespace material::contrast

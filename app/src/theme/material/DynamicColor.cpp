#include "DynamicColor.h"

#include "ColorUtils.h"
#include "Contrast.h"

#include <algorithm>
#include <cmath>

namespace material {

double ContrastCurve::get(double contrastLevel) const
{
    if (contrastLevel <= -1.0)
        return low;
    if (contrastLevel < 0.0)
        return lerp(low, normal, (contrastLevel - (-1)) / 1);
    if (contrastLevel < 0.5)
        return lerp(normal, medium, (contrastLevel - 0) / 0.5);
    if (contrastLevel < 1.0)
        return lerp(medium, high, (contrastLevel - 0.5) / 0.5);
    return high;
}

double DynamicColor::foregroundTone(double bgTone, double ratio)
{
    const double lighterTone = contrast::lighterUnsafe(bgTone, ratio);
    const double darkerTone = contrast::darkerUnsafe(bgTone, ratio);
    const double lighterRatio = contrast::ratioOfTones(lighterTone, bgTone);
    const double darkerRatio = contrast::ratioOfTones(darkerTone, bgTone);
    const bool preferLighter = tonePrefersLightForeground(bgTone);
    if (preferLighter) {
        // Handles the case where neither the lighter nor the darker tone
        // reaches a high requested ratio and both are about equally far.
        const bool negligibleDifference =
            std::abs(lighterRatio - darkerRatio) < 0.1 && lighterRatio < ratio && darkerRatio < ratio;
        return lighterRatio >= ratio || lighterRatio >= darkerRatio || negligibleDifference ? lighterTone
                                                                                            : darkerTone;
    }
    return darkerRatio >= ratio || darkerRatio >= lighterRatio ? darkerTone : lighterTone;
}

bool DynamicColor::tonePrefersLightForeground(double tone)
{
    return jsRound(tone) < 60.0;
}

uint32_t DynamicColor::getArgb(const DynamicScheme &scheme) const
{
    // ColorCalculationDelegateImpl2021.getHct: the palette's colour at the tone.
    return palette(scheme).tone(getTone(scheme));
}

double DynamicColor::getTone(const DynamicScheme &scheme) const
{
    const bool decreasingContrast = scheme.contrastLevel < 0;

    // Case 1: dual foreground, pair of colors with delta constraint.
    if (toneDeltaPair) {
        const ToneDeltaPair pair = toneDeltaPair(scheme);
        const DynamicColor &roleA = *pair.roleA;
        const DynamicColor &roleB = *pair.roleB;
        const double delta = pair.delta;
        const TonePolarity polarity = pair.polarity;
        const bool stayTogether = pair.stayTogether;

        const bool aIsNearer = polarity == TonePolarity::nearer
                               || (polarity == TonePolarity::lighter && !scheme.isDark)
                               || (polarity == TonePolarity::darker && scheme.isDark);
        const DynamicColor &nearer = aIsNearer ? roleA : roleB;
        const DynamicColor &farther = aIsNearer ? roleB : roleA;
        const bool amNearer = name == nearer.name;
        const double expansionDir = scheme.isDark ? 1 : -1;

        double nTone = nearer.tone(scheme);
        double fTone = farther.tone(scheme);

        // 1st round: solve to min for each, if background and contrast curve
        // are defined.
        const DynamicColor *bg = background ? background(scheme) : nullptr;
        if (bg && nearer.contrastCurve && farther.contrastCurve) {
            const double bgTone = bg->getTone(scheme);
            const double nContrast = nearer.contrastCurve->get(scheme.contrastLevel);
            const double fContrast = farther.contrastCurve->get(scheme.contrastLevel);
            // If a color is good enough, it is not adjusted.
            if (contrast::ratioOfTones(bgTone, nTone) < nContrast)
                nTone = foregroundTone(bgTone, nContrast);
            if (contrast::ratioOfTones(bgTone, fTone) < fContrast)
                fTone = foregroundTone(bgTone, fContrast);
            if (decreasingContrast) {
                // If decreasing contrast, adjust color to the "bare minimum"
                // that satisfies contrast.
                nTone = foregroundTone(bgTone, nContrast);
                fTone = foregroundTone(bgTone, fContrast);
            }
        }

        if ((fTone - nTone) * expansionDir < delta) {
            // 2nd round: expand farther to match delta, if contrast is not
            // satisfied.
            fTone = clampDouble(0, 100, nTone + delta * expansionDir);
            if ((fTone - nTone) * expansionDir >= delta) {
                // Good! Tones now satisfy the constraint; no change needed.
            } else {
                // 3rd round: contract nearer to match delta.
                nTone = clampDouble(0, 100, fTone - delta * expansionDir);
            }
        }

        // Avoids the 50-59 awkward zone.
        if (50 <= nTone && nTone < 60) {
            // If `nearer` is in the awkward zone, move it away, together with
            // `farther`.
            if (expansionDir > 0) {
                nTone = 60;
                fTone = std::max(fTone, nTone + delta * expansionDir);
            } else {
                nTone = 49;
                fTone = std::min(fTone, nTone + delta * expansionDir);
            }
        } else if (50 <= fTone && fTone < 60) {
            if (stayTogether) {
                // Fixes both, to avoid two colors on opposite sides of the
                // "awkward zone".
                if (expansionDir > 0) {
                    nTone = 60;
                    fTone = std::max(fTone, nTone + delta * expansionDir);
                } else {
                    nTone = 49;
                    fTone = std::min(fTone, nTone + delta * expansionDir);
                }
            } else {
                // Not required to stay together; fixes just one.
                fTone = expansionDir > 0 ? 60 : 49;
            }
        }

        // Returns `nTone` if this color is `nearer`, otherwise `fTone`.
        return amNearer ? nTone : fTone;
    }

    // Case 2: No contrast pair; just solve for itself.
    double answer = tone(scheme);
    const DynamicColor *bg = background ? background(scheme) : nullptr;
    if (!bg || !contrastCurve)
        return answer; // No adjustment for colors with no background.

    const double bgTone = bg->getTone(scheme);
    const double desiredRatio = contrastCurve->get(scheme.contrastLevel);

    if (contrast::ratioOfTones(bgTone, answer) >= desiredRatio) {
        // Don't "improve" what's good enough.
    } else {
        // Rough improvement.
        answer = foregroundTone(bgTone, desiredRatio);
    }

    if (decreasingContrast)
        answer = foregroundTone(bgTone, desiredRatio);

    if (isBackground && 50 <= answer && answer < 60) {
        // Must adjust
        if (contrast::ratioOfTones(49, bgTone) >= desiredRatio)
            answer = 49;
        else
            answer = 60;
    }

    return answer;
}

} // namespace material

// Dynamic colours: a role's tone, solved against its background, contrast
// curve and tone-delta partner (dynamiccolor/dynamic_color.js,
// contrast_curve.js and tone_delta_pair.js of
// @material/material-color-utilities 0.4.0; the "2021" colour calculation,
// without the second background that only the "fixed" roles use).
#pragma once

#include "TonalPalette.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace material {

// The state a scheme's colours are resolved in (the parts of DynamicScheme
// that the 2021 colour rules read).
struct DynamicScheme
{
    bool isDark = false;
    double contrastLevel = 0.0; // -1 (reduced) .. 0 (standard) .. 1 (high)
    TonalPalette primaryPalette;
    TonalPalette secondaryPalette;
    TonalPalette tertiaryPalette;
    TonalPalette neutralPalette;
    TonalPalette neutralVariantPalette;
    TonalPalette errorPalette;
};

// A value for the contrast levels -1, 0, 0.5 and 1, interpolated between.
struct ContrastCurve
{
    double low;
    double normal;
    double medium;
    double high;

    double get(double contrastLevel) const;
};

enum class TonePolarity { darker, lighter, nearer, farther };

struct DynamicColor;

// roleA's tone should be `delta` away from roleB's, in the `polarity`
// direction; `stayTogether` keeps both on one side of the T50-59 zone.
struct ToneDeltaPair
{
    const DynamicColor *roleA;
    const DynamicColor *roleB;
    double delta;
    TonePolarity polarity;
    bool stayTogether;
};

struct DynamicColor
{
    using PaletteFn = const TonalPalette &(*)(const DynamicScheme &);
    using ToneFn = double (*)(const DynamicScheme &);
    using ColorFn = const DynamicColor *(*)(const DynamicScheme &);
    using PairFn = ToneDeltaPair (*)(const DynamicScheme &);

    std::string_view name;
    PaletteFn palette = nullptr;
    ToneFn tone = nullptr;
    bool isBackground = false;
    ColorFn background = nullptr; // may be null, or return null
    std::optional<ContrastCurve> contrastCurve = std::nullopt;
    PairFn toneDeltaPair = nullptr; // may be null

    // The tone of this colour in `scheme`, after contrast adjustments.
    double getTone(const DynamicScheme &scheme) const;
    // The ARGB value of this colour in `scheme`.
    uint32_t getArgb(const DynamicScheme &scheme) const;

    // A tone for a foreground on `bgTone` reaching `ratio` as nearly as
    // possible, preferring light foregrounds on darker backgrounds.
    static double foregroundTone(double bgTone, double ratio);
    // Whether `tone` prefers a light foreground (rounded tone below 60).
    static bool tonePrefersLightForeground(double tone);
};

} // namespace material

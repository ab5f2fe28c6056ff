// Material 3 "tonal spot" colour scheme generated from a seed colour.
//
// A dependency-free C++20 port of the parts of
// @material/material-color-utilities 0.4.0 that SchemeTonalSpot needs at
// contrast level 0 with the default colour spec version ("2021"): HCT
// (CAM16 hue and chroma, CIE L* tone), tonal palettes, contrast and the
// dynamic-colour tone resolution. The results equal the library's, integer for
// integer (tests/unit/tst_color_scheme.cpp, against
// tests/fixtures/color/schemes.json).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace material {

enum class Role : int {
    primary,
    onPrimary,
    primaryContainer,
    onPrimaryContainer,
    inversePrimary,
    secondary,
    onSecondary,
    secondaryContainer,
    onSecondaryContainer,
    tertiary,
    onTertiary,
    tertiaryContainer,
    onTertiaryContainer,
    error,
    onError,
    errorContainer,
    onErrorContainer,
    background,
    onBackground,
    surface,
    onSurface,
    surfaceVariant,
    onSurfaceVariant,
    inverseSurface,
    inverseOnSurface,
    outline,
    outlineVariant,
    shadow,
    scrim,
    surfaceTint,
    surfaceDim,
    surfaceBright,
    surfaceContainerLowest,
    surfaceContainerLow,
    surfaceContainer,
    surfaceContainerHigh,
    surfaceContainerHighest,
    Count
};

inline constexpr std::array<std::string_view, size_t(Role::Count)> roleNames = {
    "primary",
    "onPrimary",
    "primaryContainer",
    "onPrimaryContainer",
    "inversePrimary",
    "secondary",
    "onSecondary",
    "secondaryContainer",
    "onSecondaryContainer",
    "tertiary",
    "onTertiary",
    "tertiaryContainer",
    "onTertiaryContainer",
    "error",
    "onError",
    "errorContainer",
    "onErrorContainer",
    "background",
    "onBackground",
    "surface",
    "onSurface",
    "surfaceVariant",
    "onSurfaceVariant",
    "inverseSurface",
    "inverseOnSurface",
    "outline",
    "outlineVariant",
    "shadow",
    "scrim",
    "surfaceTint",
    "surfaceDim",
    "surfaceBright",
    "surfaceContainerLowest",
    "surfaceContainerLow",
    "surfaceContainer",
    "surfaceContainerHigh",
    "surfaceContainerHighest",
};

// One ARGB colour per role, indexed by size_t(Role); alpha is always 0xFF.
using Scheme = std::array<uint32_t, size_t(Role::Count)>;

// The tonal-spot scheme of `seedArgb` (its alpha is ignored) for light
// (`dark` false) or dark (`dark` true) brightness.
Scheme tonalSpot(uint32_t seedArgb, bool dark);

} // namespace material

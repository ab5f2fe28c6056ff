// Material 3 "tonal spot" colour scheme generated from a seed colour.
//
// A dependency-free C++20 port of the parts of
// @material/material-color-utilities 0.4.0 that SchemeTonalSpot needs at
// contrast level 0 under the library's default, the 2021 colour rules: HCT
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

// Every colour role in scheme order; the enum, the names and the colour table all come from
// this one list, so they cannot fall out of step.
#define VELLIX_MATERIAL_ROLES(X)                                                                             \
    X(primary)                                                                                               \
    X(onPrimary)                                                                                             \
    X(primaryContainer)                                                                                      \
    X(onPrimaryContainer)                                                                                    \
    X(inversePrimary)                                                                                        \
    X(secondary)                                                                                             \
    X(onSecondary)                                                                                           \
    X(secondaryContainer)                                                                                    \
    X(onSecondaryContainer)                                                                                  \
    X(tertiary)                                                                                              \
    X(onTertiary)                                                                                            \
    X(tertiaryContainer)                                                                                     \
    X(onTertiaryContainer)                                                                                   \
    X(error)                                                                                                 \
    X(onError)                                                                                               \
    X(errorContainer)                                                                                        \
    X(onErrorContainer)                                                                                      \
    X(background)                                                                                            \
    X(onBackground)                                                                                          \
    X(surface)                                                                                               \
    X(onSurface)                                                                                             \
    X(surfaceVariant)                                                                                        \
    X(onSurfaceVariant)                                                                                      \
    X(inverseSurface)                                                                                        \
    X(inverseOnSurface)                                                                                      \
    X(outline)                                                                                               \
    X(outlineVariant)                                                                                        \
    X(shadow)                                                                                                \
    X(scrim)                                                                                                 \
    X(surfaceTint)                                                                                           \
    X(surfaceDim)                                                                                            \
    X(surfaceBright)                                                                                         \
    X(surfaceContainerLowest)                                                                                \
    X(surfaceContainerLow)                                                                                   \
    X(surfaceContainer)                                                                                      \
    X(surfaceContainerHigh)                                                                                  \
    X(surfaceContainerHighest)

#define VELLIX_MATERIAL_ROLE_ENUM(name) name,
enum class Role : int { VELLIX_MATERIAL_ROLES(VELLIX_MATERIAL_ROLE_ENUM) Count };
#undef VELLIX_MATERIAL_ROLE_ENUM

#define VELLIX_MATERIAL_ROLE_NAME(name) #name,
inline constexpr std::array<std::string_view, size_t(Role::Count)> roleNames = {
    VELLIX_MATERIAL_ROLES(VELLIX_MATERIAL_ROLE_NAME)};
#undef VELLIX_MATERIAL_ROLE_NAME

// One ARGB colour per role, indexed by size_t(Role); alpha is always 0xFF.
using Scheme = std::array<uint32_t, size_t(Role::Count)>;

// The tonal-spot scheme of `seedArgb` (its alpha is ignored) for light
// (`dark` false) or dark (`dark` true) brightness.
Scheme tonalSpot(uint32_t seedArgb, bool dark);

} // namespace material

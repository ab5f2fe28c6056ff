// The tonal-spot scheme under the 2021 colour rules of
// @material/material-color-utilities 0.4.0: the palettes of
// DynamicSchemePalettesDelegateImpl2021 (dynamiccolor/dynamic_scheme.js) and
// the roles of the 2021 delegate in dynamiccolor/color_spec_2021.js, keeping
// only the tonal-spot branches (the monochrome and fidelity/content branches of
// the roles are left out).
#include "TonalSpot.h"

#include "Cam16.h"
#include "ColorUtils.h"
#include "DynamicColor.h"
#include "TonalPalette.h"

namespace material {

namespace {

using S = DynamicScheme;

// Palettes.
const TonalPalette &primaryPalette(const S &s)
{
    // The accessors return a reference into the caller's scheme, so that scheme has to outlive its
    // use; getArgb consumes the palette within one call.
    return s.primaryPalette;
}
const TonalPalette &secondaryPalette(const S &s)
{
    return s.secondaryPalette;
}
const TonalPalette &tertiaryPalette(const S &s)
{
    return s.tertiaryPalette;
}
const TonalPalette &neutralPalette(const S &s)
{
    return s.neutralPalette;
}
const TonalPalette &neutralVariantPalette(const S &s)
{
    return s.neutralVariantPalette;
}
const TonalPalette &errorPalette(const S &s)
{
    return s.errorPalette;
}

// Makes roleA the nearer role in light and dark alike, whereas the lighter and darker polarities
// swap roles with brightness.
constexpr TonePolarity nearer = TonePolarity::nearer;

// The roles, in the order of the library's 2021 rules file. Each is created once, on first use;
// backgrounds and tone-delta partners are looked up when a tone is solved.
const DynamicColor &primary();
// The accent and error getters are declared ahead because each pair function names both partners
// before either is defined.
const DynamicColor &primaryContainer();
const DynamicColor &secondary();
const DynamicColor &secondaryContainer();
const DynamicColor &tertiary();
const DynamicColor &tertiaryContainer();
const DynamicColor &error();
const DynamicColor &errorContainer();
// Declared ahead since onSurface, outline and other roles store its address above its definition.
const DynamicColor *highestSurface(const S &s);

// Surfaces [S]

const DynamicColor &background()
{
    // Built from constants and function pointers only, so constructing one role never constructs
    // another, and two roles can refer to each other without recursive initialisation. The
    // designated initialisers have to follow the member order of DynamicColor, and the lambdas
    // cannot capture because the members are plain function pointers.
    static const DynamicColor color{
        .name = "background",
        .palette = neutralPalette,
        .tone = [](const S &s) { return s.isDark ? 6.0 : 98.0; },
        .isBackground = true,
    };
    return color;
}

// In light, tone 10 on 98 gives a ratio of about 16, well over the 3 asked at level 0, so the base
// tone stays.
const DynamicColor &onBackground()
{
    static const DynamicColor color{
        .name = "on_background",
        .palette = neutralPalette,
        .tone = [](const S &s) { return s.isDark ? 90.0 : 10.0; },
        .background = [](const S &) { return &background(); },
        .contrastCurve = ContrastCurve{3, 3, 4.5, 7},
    };
    return color;
}

// With neither a background nor a pair, getTone returns the base tone untouched.
const DynamicColor &surface()
{
    static const DynamicColor color{
        .name = "surface",
        .palette = neutralPalette,
        .tone = [](const S &s) { return s.isDark ? 6.0 : 98.0; },
        .isBackground = true,
    };
    return color;
}

// Dark keeps 6 at any contrast level, while light darkens as contrast rises: 87 at level 0, and
// 83.5 at 0.25, halfway from 87 to 80. Through highestSurface this is also the light backdrop, so
// changing it can move the tones solved against it.
const DynamicColor &surfaceDim()
{
    static const DynamicColor color{
        .name = "surface_dim",
        .palette = neutralPalette,
        .tone =
            [](const S &s) {
                return s.isDark ? 6.0 : ContrastCurve{87, 87, 80, 75}.get(s.contrastLevel);
            },
        .isBackground = true,
    };
    return color;
}

// The counterpart of surfaceDim: fixed in light, rising with contrast in dark, where
// highestSurface uses it as the backdrop (24 at level 0).
const DynamicColor &surfaceBright()
{
    static const DynamicColor color{
        .name = "surface_bright",
        .palette = neutralPalette,
        .tone =
            [](const S &s) {
                return s.isDark ? ContrastCurve{24, 24, 29, 34}.get(s.contrastLevel) : 98.0;
            },
        .isBackground = true,
    };
    return color;
}

// From lowest to highest at level 0 the containers climb 4, 10, 12, 17, 22 in dark and fall 100,
// 96, 94, 92, 90 in light. This first step lies on the other side of surface (6 or 98) from the
// rest.
const DynamicColor &surfaceContainerLowest()
{
    static const DynamicColor color{
        .name = "surface_container_lowest",
        .palette = neutralPalette,
        .tone =
            [](const S &s) {
                return s.isDark ? ContrastCurve{4, 4, 2, 0}.get(s.contrastLevel) : 100.0;
            },
        .isBackground = true,
    };
    return color;
}

// Light holds 96 up to level 0.5 and only then slides towards 95.
const DynamicColor &surfaceContainerLow()
{
    static const DynamicColor color{
        .name = "surface_container_low",
        .palette = neutralPalette,
        .tone =
            [](const S &s) {
                return s.isDark ? ContrastCurve{10, 10, 11, 12}.get(s.contrastLevel)
                                : ContrastCurve{96, 96, 96, 95}.get(s.contrastLevel);
            },
        .isBackground = true,
    };
    return color;
}

// Level 0.5 yields the third curve value exactly: 16 in dark, 92 in light.
const DynamicColor &surfaceContainer()
{
    static const DynamicColor color{
        .name = "surface_container",
        .palette = neutralPalette,
        .tone =
            [](const S &s) {
                return s.isDark ? ContrastCurve{12, 12, 16, 20}.get(s.contrastLevel)
                                : ContrastCurve{94, 94, 92, 90}.get(s.contrastLevel);
            },
        .isBackground = true,
    };
    return color;
}

// Between 0.5 and 1 the last two values are blended, so level 0.75 gives 23 in dark and 86.5 in
// light.
const DynamicColor &surfaceContainerHigh()
{
    static const DynamicColor color{
        .name = "surface_container_high",
        .palette = neutralPalette,
        .tone =
            [](const S &s) {
                return s.isDark ? ContrastCurve{17, 17, 21, 25}.get(s.contrastLevel)
                                : ContrastCurve{92, 92, 88, 85}.get(s.contrastLevel);
            },
        .isBackground = true,
    };
    return color;
}

// Stays short of the highestSurface tone at each contrast level (22 against 24 in dark, 90 against
// 87 in light at level 0). Light text in dark, or dark text in light, that passes on that backdrop
// therefore passes here too.
const DynamicColor &surfaceContainerHighest()
{
    static const DynamicColor color{
        .name = "surface_container_highest",
        .palette = neutralPalette,
        .tone =
            [](const S &s) {
                return s.isDark ? ContrastCurve{22, 22, 26, 30}.get(s.contrastLevel)
                                : ContrastCurve{90, 90, 84, 80}.get(s.contrastLevel);
            },
        .isBackground = true,
    };
    return color;
}

// At level 0 the curve asks for 7. Tone 10 on 87 gives about 12 and tone 90 on 24 about 9, so both
// base tones stay.
const DynamicColor &onSurface()
{
    static const DynamicColor color{
        .name = "on_surface",
        .palette = neutralPalette,
        .tone = [](const S &s) { return s.isDark ? 90.0 : 10.0; },
        .background = highestSurface,
        .contrastCurve = ContrastCurve{4.5, 7, 11, 21},
    };
    return color;
}

const DynamicColor &surfaceVariant()
{
    static const DynamicColor color{
        .name = "surface_variant",
        .palette = neutralVariantPalette,
        .tone = [](const S &s) { return s.isDark ? 30.0 : 90.0; },
        .isBackground = true,
    };
    return color;
}

// A softer text tone with a lower target: 30 on 87 gives about 6.7 where 4.5 is needed.
const DynamicColor &onSurfaceVariant()
{
    static const DynamicColor color{
        .name = "on_surface_variant",
        .palette = neutralVariantPalette,
        .tone = [](const S &s) { return s.isDark ? 80.0 : 30.0; },
        .background = highestSurface,
        .contrastCurve = ContrastCurve{3, 4.5, 7, 11},
    };
    return color;
}

const DynamicColor &inverseSurface()
{
    static const DynamicColor color{
        .name = "inverse_surface",
        .palette = neutralPalette,
        .tone = [](const S &s) { return s.isDark ? 90.0 : 20.0; },
        .isBackground = true,
    };
    return color;
}

// Solved against inverseSurface rather than highestSurface, because its tones belong on the
// reversed brightness: 95 on 20 in light, 20 on 90 in dark.
const DynamicColor &inverseOnSurface()
{
    static const DynamicColor color{
        .name = "inverse_on_surface",
        .palette = neutralPalette,
        .tone = [](const S &s) { return s.isDark ? 20.0 : 95.0; },
        .background = [](const S &) { return &inverseSurface(); },
        .contrastCurve = ContrastCurve{4.5, 7, 11, 21},
    };
    return color;
}

// Tone 50 on 87 gives about 3.2, just over the 3 required. It may stay within 50 to 59 because
// getTone moves a role without a pair out of that zone only if isBackground is set.
const DynamicColor &outline()
{
    static const DynamicColor color{
        .name = "outline",
        .palette = neutralVariantPalette,
        .tone = [](const S &s) { return s.isDark ? 60.0 : 50.0; },
        .background = highestSurface,
        .contrastCurve = ContrastCurve{1.5, 3, 4.5, 7},
    };
    return color;
}

// Two tones always have a ratio of at least 1, so at level 0 the base tones stay; above that the
// demand grows towards 3 at level 0.5 and can move them.
const DynamicColor &outlineVariant()
{
    static const DynamicColor color{
        .name = "outline_variant",
        .palette = neutralVariantPalette,
        .tone = [](const S &s) { return s.isDark ? 30.0 : 80.0; },
        .background = highestSurface,
        .contrastCurve = ContrastCurve{1, 1, 3, 4.5},
    };
    return color;
}

// Tone 0 is black whatever the palette's hue and chroma, and without a background no contrast
// level changes it.
const DynamicColor &shadow()
{
    static const DynamicColor color{
        .name = "shadow",
        .palette = neutralPalette,
        .tone = [](const S &) { return 0.0; },
    };
    return color;
}

const DynamicColor &scrim()
{
    static const DynamicColor color{
        .name = "scrim",
        .palette = neutralPalette,
        .tone = [](const S &) { return 0.0; },
    };
    return color;
}

// Shares primary's base tones but has no background or pair, so an adjustment that moves primary
// leaves this role at 80 or 40.
const DynamicColor &surfaceTint()
{
    static const DynamicColor color{
        .name = "surface_tint",
        .palette = primaryPalette,
        .tone = [](const S &s) { return s.isDark ? 80.0 : 40.0; },
        .isBackground = true,
    };
    return color;
}

// Primary [P]

ToneDeltaPair primaryPair(const S &)
{
    // Keeps primary at least 10 tones beyond its container: darker in light, lighter in dark. The
    // base tones 90 and 40 are already 50 apart, so nothing moves at level 0. Both roles have to
    // return this same pair, or their separately solved tones could disagree.
    return {&primaryContainer(), &primary(), 10, nearer, false};
}

// getTone tells the partners apart by name, so the name has to differ from the container's. In
// light, 40 on 87 gives about 4.6 against a target of 4.5; a base tone of 41 would already fall
// short and be solved again.
const DynamicColor &primary()
{
    static const DynamicColor color{
        .name = "primary",
        .palette = primaryPalette,
        .tone = [](const S &s) { return s.isDark ? 80.0 : 40.0; },
        .isBackground = true,
        .background = highestSurface,
        .contrastCurve = ContrastCurve{3, 4.5, 7, 7},
        .toneDeltaPair = primaryPair,
    };
    return color;
}

// In light, 100 on 40 reaches only about 6.5 of the 7 asked, so foregroundTone runs. Neither end
// reaches 7, and black manages about 3.3, so it settles on 100 again.
const DynamicColor &onPrimary()
{
    static const DynamicColor color{
        .name = "on_primary",
        .palette = primaryPalette,
        .tone = [](const S &s) { return s.isDark ? 20.0 : 100.0; },
        .background = [](const S &) { return &primary(); },
        .contrastCurve = ContrastCurve{4.5, 7, 11, 21},
    };
    return color;
}

// A target of 1 leaves 90 and 30 alone at level 0. Higher levels can move this tone, and primary
// with it when their gap drops below 10.
const DynamicColor &primaryContainer()
{
    static const DynamicColor color{
        .name = "primary_container",
        .palette = primaryPalette,
        .tone = [](const S &s) { return s.isDark ? 30.0 : 90.0; },
        .isBackground = true,
        .background = highestSurface,
        .contrastCurve = ContrastCurve{1, 1, 3, 4.5},
        .toneDeltaPair = primaryPair,
    };
    return color;
}

// Solving this role first solves primaryContainer, which in turn solves its pair against
// highestSurface, so a change to any of them can reach this tone.
const DynamicColor &onPrimaryContainer()
{
    static const DynamicColor color{
        .name = "on_primary_container",
        .palette = primaryPalette,
        .tone = [](const S &s) { return s.isDark ? 90.0 : 30.0; },
        .background = [](const S &) { return &primaryContainer(); },
        .contrastCurve = ContrastCurve{3, 4.5, 7, 11},
    };
    return color;
}

const DynamicColor &inversePrimary()
{
    static const DynamicColor color{
        .name = "inverse_primary",
        .palette = primaryPalette,
        .tone = [](const S &s) { return s.isDark ? 40.0 : 80.0; },
        .background = [](const S &) { return &inverseSurface(); },
        .contrastCurve = ContrastCurve{3, 4.5, 7, 7},
    };
    return color;
}

// Secondary [Q]

ToneDeltaPair secondaryPair(const S &)
{
    // Each colour family has its own pair, so moving one family's tones leaves the others in
    // place.
    return {&secondaryContainer(), &secondary(), 10, nearer, false};
}

// Tones match primary's; the difference comes from the palette, which tonalSpot gives a chroma of
// 16 instead of 36.
const DynamicColor &secondary()
{
    static const DynamicColor color{
        .name = "secondary",
        .palette = secondaryPalette,
        .tone = [](const S &s) { return s.isDark ? 80.0 : 40.0; },
        .isBackground = true,
        .background = highestSurface,
        .contrastCurve = ContrastCurve{3, 4.5, 7, 7},
        .toneDeltaPair = secondaryPair,
    };
    return color;
}

// In dark, 20 on 80 gives about 7.7 and passes the target of 7 without adjustment.
const DynamicColor &onSecondary()
{
    static const DynamicColor color{
        .name = "on_secondary",
        .palette = secondaryPalette,
        .tone = [](const S &s) { return s.isDark ? 20.0 : 100.0; },
        .background = [](const S &) { return &secondary(); },
        .contrastCurve = ContrastCurve{4.5, 7, 11, 21},
    };
    return color;
}

// getTone solves both partners against the background of the role being asked for, so secondary
// and its container need the same one, and both need a contrast curve for that step to run.
const DynamicColor &secondaryContainer()
{
    static const DynamicColor color{
        .name = "secondary_container",
        .palette = secondaryPalette,
        .tone = [](const S &s) { return s.isDark ? 30.0 : 90.0; },
        .isBackground = true,
        .background = highestSurface,
        .contrastCurve = ContrastCurve{1, 1, 3, 4.5},
        .toneDeltaPair = secondaryPair,
    };
    return color;
}

const DynamicColor &onSecondaryContainer()
{
    static const DynamicColor color{
        .name = "on_secondary_container",
        .palette = secondaryPalette,
        .tone = [](const S &s) { return s.isDark ? 90.0 : 30.0; },
        .background = [](const S &) { return &secondaryContainer(); },
        .contrastCurve = ContrastCurve{3, 4.5, 7, 11},
    };
    return color;
}

// Tertiary [T]

ToneDeltaPair tertiaryPair(const S &)
{
    // The final false lets getTone move the farther tone alone out of 50 to 59, instead of
    // shifting both.
    return {&tertiaryContainer(), &tertiary(), 10, nearer, false};
}

const DynamicColor &tertiary()
{
    static const DynamicColor color{
        .name = "tertiary",
        .palette = tertiaryPalette,
        .tone = [](const S &s) { return s.isDark ? 80.0 : 40.0; },
        .isBackground = true,
        .background = highestSurface,
        .contrastCurve = ContrastCurve{3, 4.5, 7, 7},
        .toneDeltaPair = tertiaryPair,
    };
    return color;
}

const DynamicColor &onTertiary()
{
    static const DynamicColor color{
        .name = "on_tertiary",
        .palette = tertiaryPalette,
        .tone = [](const S &s) { return s.isDark ? 20.0 : 100.0; },
        .background = [](const S &) { return &tertiary(); },
        .contrastCurve = ContrastCurve{4.5, 7, 11, 21},
    };
    return color;
}

const DynamicColor &tertiaryContainer()
{
    static const DynamicColor color{
        .name = "tertiary_container",
        .palette = tertiaryPalette,
        .tone = [](const S &s) { return s.isDark ? 30.0 : 90.0; },
        .isBackground = true,
        .background = highestSurface,
        .contrastCurve = ContrastCurve{1, 1, 3, 4.5},
        .toneDeltaPair = tertiaryPair,
    };
    return color;
}

const DynamicColor &onTertiaryContainer()
{
    static const DynamicColor color{
        .name = "on_tertiary_container",
        .palette = tertiaryPalette,
        .tone = [](const S &s) { return s.isDark ? 90.0 : 30.0; },
        .background = [](const S &) { return &tertiaryContainer(); },
        .contrastCurve = ContrastCurve{3, 4.5, 7, 11},
    };
    return color;
}

// Error [E]

ToneDeltaPair errorPair(const S &)
{
    return {&errorContainer(), &error(), 10, nearer, false};
}

// The error palette ignores the seed and the tones depend only on brightness and contrast level,
// so the error colours are the same for every seed.
const DynamicColor &error()
{
    static const DynamicColor color{
        .name = "error",
        .palette = errorPalette,
        .tone = [](const S &s) { return s.isDark ? 80.0 : 40.0; },
        .isBackground = true,
        .background = highestSurface,
        .contrastCurve = ContrastCurve{3, 4.5, 7, 7},
        .toneDeltaPair = errorPair,
    };
    return color;
}

const DynamicColor &onError()
{
    static const DynamicColor color{
        .name = "on_error",
        .palette = errorPalette,
        .tone = [](const S &s) { return s.isDark ? 20.0 : 100.0; },
        .background = [](const S &) { return &error(); },
        .contrastCurve = ContrastCurve{4.5, 7, 11, 21},
    };
    return color;
}

const DynamicColor &errorContainer()
{
    static const DynamicColor color{
        .name = "error_container",
        .palette = errorPalette,
        .tone = [](const S &s) { return s.isDark ? 30.0 : 90.0; },
        .isBackground = true,
        .background = highestSurface,
        .contrastCurve = ContrastCurve{1, 1, 3, 4.5},
        .toneDeltaPair = errorPair,
    };
    return color;
}

// Tones 30 and 90 swap places with the container's between light and dark, so the ratio is about
// 7.2 either way.
const DynamicColor &onErrorContainer()
{
    static const DynamicColor color{
        .name = "on_error_container",
        .palette = errorPalette,
        .tone = [](const S &s) { return s.isDark ? 90.0 : 30.0; },
        .background = [](const S &) { return &errorContainer(); },
        .contrastCurve = ContrastCurve{3, 4.5, 7, 11},
    };
    return color;
}

// Other

const DynamicColor *highestSurface(const S &s)
{
    // Picks the neutral surface closest to the foregrounds: the darkest one in light (87), the
    // lightest non-inverse one in dark (24). A dark foreground in light, or a light one in dark,
    // that passes here also passes on the other plain neutral surfaces.
    return s.isDark ? &surfaceBright() : &surfaceDim();
}

using ColorGetter = const DynamicColor &(*)();

// Indexed by Role.
#define VELLIX_MATERIAL_ROLE_GETTER(name) name,
// Holds the getters themselves, not their results, so the table is constant and no role is built
// before its first use. A name added to the role list without a getter of that name here fails to
// compile.
constexpr std::array<ColorGetter, size_t(Role::Count)> kRoleColors = {
    VELLIX_MATERIAL_ROLES(VELLIX_MATERIAL_ROLE_GETTER)};
#undef VELLIX_MATERIAL_ROLE_GETTER

} // namespace

// Takes only the hue from the seed, builds the six palettes, then resolves each role
// independently. Tones are not cached: a role solves its background again on each request, so the
// order of the loop does not affect the result.
Scheme tonalSpot(uint32_t seedArgb, bool dark)
{
    // SchemeTonalSpot(Hct.fromInt(seed), dark, 0.0): a DynamicScheme with the
    // TONAL_SPOT variant, the 2021 colour rules and the "phone" platform.
    const HueChroma source = cam16HueChroma(seedArgb);
    // Chromas are fixed, so a dull and a vivid seed of equal hue give the same scheme. The
    // tertiary hue lies 60 degrees further on, wrapped round the circle: 330 becomes 30. At level
    // 0 each contrast curve yields its second value.
    const DynamicScheme scheme{
        .isDark = dark,
        .contrastLevel = 0.0,
        .primaryPalette = TonalPalette(source.hue, 36.0),
        .secondaryPalette = TonalPalette(source.hue, 16.0),
        .tertiaryPalette = TonalPalette(sanitizeDegreesDouble(source.hue + 60.0), 24.0),
        .neutralPalette = TonalPalette(source.hue, 6.0),
        .neutralVariantPalette = TonalPalette(source.hue, 8.0),
        .errorPalette = TonalPalette(25.0, 84.0),
    };

    Scheme result{};
    // The result and the getter table are both sized by Role::Count, so one index serves both and
    // every entry is filled.
    for (size_t i = 0; i < result.size(); ++i)
        result[i] = kRoleColors[i]().getArgb(scheme);
    return result;
}

} // namespace material

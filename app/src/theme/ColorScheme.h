/*
 * Wraps the generated array of role colours together with a flag saying whether it is a dark
 * scheme. Instances come from a seed through fromSeed(), or from two existing schemes through
 * lerp(), and are not modified afterwards except by assigning a whole new value. The named
 * accessors all go through color(), which uses the role's numeric value as the array index. QML
 * reaches the same accessors through the properties.
 */
#pragma once

#include "theme/material/TonalSpot.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// Every colour role of one generated scheme, readable from QML as theme.colors.<role>.
class ColorScheme
{
    // A gadget has no signals, so the properties are CONSTANT. QML sees new colours when the
    // object that owns the scheme announces a change, as ActiveTheme does with changed(), and
    // hands out a fresh copy.
    Q_GADGET
    QML_VALUE_TYPE(colorScheme)
    Q_PROPERTY(QColor primary READ primary CONSTANT)
    Q_PROPERTY(QColor onPrimary READ onPrimary CONSTANT)
    Q_PROPERTY(QColor primaryContainer READ primaryContainer CONSTANT)
    Q_PROPERTY(QColor onPrimaryContainer READ onPrimaryContainer CONSTANT)
    Q_PROPERTY(QColor inversePrimary READ inversePrimary CONSTANT)
    Q_PROPERTY(QColor secondary READ secondary CONSTANT)
    Q_PROPERTY(QColor onSecondary READ onSecondary CONSTANT)
    Q_PROPERTY(QColor secondaryContainer READ secondaryContainer CONSTANT)
    Q_PROPERTY(QColor onSecondaryContainer READ onSecondaryContainer CONSTANT)
    Q_PROPERTY(QColor tertiary READ tertiary CONSTANT)
    Q_PROPERTY(QColor onTertiary READ onTertiary CONSTANT)
    Q_PROPERTY(QColor tertiaryContainer READ tertiaryContainer CONSTANT)
    Q_PROPERTY(QColor onTertiaryContainer READ onTertiaryContainer CONSTANT)
    Q_PROPERTY(QColor error READ error CONSTANT)
    Q_PROPERTY(QColor onError READ onError CONSTANT)
    Q_PROPERTY(QColor errorContainer READ errorContainer CONSTANT)
    Q_PROPERTY(QColor onErrorContainer READ onErrorContainer CONSTANT)
    Q_PROPERTY(QColor background READ background CONSTANT)
    Q_PROPERTY(QColor onBackground READ onBackground CONSTANT)
    Q_PROPERTY(QColor surface READ surface CONSTANT)
    Q_PROPERTY(QColor onSurface READ onSurface CONSTANT)
    Q_PROPERTY(QColor surfaceVariant READ surfaceVariant CONSTANT)
    Q_PROPERTY(QColor onSurfaceVariant READ onSurfaceVariant CONSTANT)
    Q_PROPERTY(QColor inverseSurface READ inverseSurface CONSTANT)
    Q_PROPERTY(QColor inverseOnSurface READ inverseOnSurface CONSTANT)
    Q_PROPERTY(QColor outline READ outline CONSTANT)
    Q_PROPERTY(QColor outlineVariant READ outlineVariant CONSTANT)
    Q_PROPERTY(QColor shadow READ shadow CONSTANT)
    Q_PROPERTY(QColor scrim READ scrim CONSTANT)
    Q_PROPERTY(QColor surfaceTint READ surfaceTint CONSTANT)
    Q_PROPERTY(QColor surfaceDim READ surfaceDim CONSTANT)
    Q_PROPERTY(QColor surfaceBright READ surfaceBright CONSTANT)
    Q_PROPERTY(QColor surfaceContainerLowest READ surfaceContainerLowest CONSTANT)
    Q_PROPERTY(QColor surfaceContainerLow READ surfaceContainerLow CONSTANT)
    Q_PROPERTY(QColor surfaceContainer READ surfaceContainer CONSTANT)
    Q_PROPERTY(QColor surfaceContainerHigh READ surfaceContainerHigh CONSTANT)
    Q_PROPERTY(QColor surfaceContainerHighest READ surfaceContainerHighest CONSTANT)

public:
    // Gives opaque black for every role with the dark flag off, so a scheme that was never filled
    // still has a defined, visible colour.
    ColorScheme();
    // Stores both arguments as they are. Nothing checks the flag against the colours, so the
    // caller must pass the brightness the array was generated for.
    ColorScheme(const material::Scheme &argb, bool dark);

    // Passes the same flag to the generator and to the stored field, which keeps isDark() in step
    // with the colours. The result depends on nothing but the two arguments, which is what lets
    // AppThemes::build() cache it.
    static ColorScheme fromSeed(QRgb seed, bool dark);
    // Each role blended from a to b; t in [0, 1].
    static ColorScheme lerp(const ColorScheme &a, const ColorScheme &b, qreal t);

    // The enum value is the slot number, so the order of material::Role and the order in which the
    // array is filled must agree. fromRgba() keeps the alpha byte, which constructing a QColor
    // directly from a QRgb would ignore.
    QColor color(material::Role role) const { return QColor::fromRgba(_argb[size_t(role)]); }
    // The same slot as color(), as a raw 0xAARRGGBB value without building a QColor.
    QRgb argb(material::Role role) const { return _argb[size_t(role)]; }
    // Reports the stored flag rather than judging the colours. During a blend it therefore flips
    // once, at the halfway point, while the colours move gradually.
    bool isDark() const { return _dark; }

    // To expose another role to QML, add an accessor of this form and a matching property above;
    // the role itself has to exist in material::Role.
    QColor primary() const { return color(material::Role::primary); }
    QColor onPrimary() const { return color(material::Role::onPrimary); }
    QColor primaryContainer() const { return color(material::Role::primaryContainer); }
    QColor onPrimaryContainer() const { return color(material::Role::onPrimaryContainer); }
    QColor inversePrimary() const { return color(material::Role::inversePrimary); }
    QColor secondary() const { return color(material::Role::secondary); }
    QColor onSecondary() const { return color(material::Role::onSecondary); }
    QColor secondaryContainer() const { return color(material::Role::secondaryContainer); }
    QColor onSecondaryContainer() const { return color(material::Role::onSecondaryContainer); }
    QColor tertiary() const { return color(material::Role::tertiary); }
    QColor onTertiary() const { return color(material::Role::onTertiary); }
    QColor tertiaryContainer() const { return color(material::Role::tertiaryContainer); }
    QColor onTertiaryContainer() const { return color(material::Role::onTertiaryContainer); }
    QColor error() const { return color(material::Role::error); }
    QColor onError() const { return color(material::Role::onError); }
    QColor errorContainer() const { return color(material::Role::errorContainer); }
    QColor onErrorContainer() const { return color(material::Role::onErrorContainer); }
    QColor background() const { return color(material::Role::background); }
    QColor onBackground() const { return color(material::Role::onBackground); }
    // ThemeData uses this role as the app bar background and onSurface as its foreground, so
    // changing either also alters the bar.
    QColor surface() const { return color(material::Role::surface); }
    QColor onSurface() const { return color(material::Role::onSurface); }
    QColor surfaceVariant() const { return color(material::Role::surfaceVariant); }
    QColor onSurfaceVariant() const { return color(material::Role::onSurfaceVariant); }
    QColor inverseSurface() const { return color(material::Role::inverseSurface); }
    QColor inverseOnSurface() const { return color(material::Role::inverseOnSurface); }
    QColor outline() const { return color(material::Role::outline); }
    QColor outlineVariant() const { return color(material::Role::outlineVariant); }
    QColor shadow() const { return color(material::Role::shadow); }
    QColor scrim() const { return color(material::Role::scrim); }
    QColor surfaceTint() const { return color(material::Role::surfaceTint); }
    QColor surfaceDim() const { return color(material::Role::surfaceDim); }
    QColor surfaceBright() const { return color(material::Role::surfaceBright); }
    QColor surfaceContainerLowest() const { return color(material::Role::surfaceContainerLowest); }
    QColor surfaceContainerLow() const { return color(material::Role::surfaceContainerLow); }
    QColor surfaceContainer() const { return color(material::Role::surfaceContainer); }
    QColor surfaceContainerHigh() const { return color(material::Role::surfaceContainerHigh); }
    QColor surfaceContainerHighest() const { return color(material::Role::surfaceContainerHighest); }

    // The flag counts as well as the colours, so two schemes with identical arrays but different
    // brightness are unequal. ThemeData's comparison rests on this one, and through it the
    // decision whether a new blend starts.
    bool operator==(const ColorScheme &o) const { return _argb == o._argb && _dark == o._dark; }
    bool operator!=(const ColorScheme &o) const { return !(*this == o); }

private:
    // One 0xAARRGGBB entry per role. The braces zero the array, which would mean fully
    // transparent; the default constructor then overwrites that with opaque black.
    material::Scheme _argb{};
    bool _dark = false;
};

/*
 * Describes a pickable colour theme and the finished theme that views read, both as value types
 * usable from QML. A definition carries only a seed colour; build() expands it into the colour
 * scheme inside ThemeData, whose remaining fields keep the defaults given here.
 */
#pragma once

#include "theme/ColorScheme.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One of the colour themes a user can pick.
struct AppThemeDefinition
{
    Q_GADGET
    QML_VALUE_TYPE(appThemeDefinition)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(QColor seedColor READ seed CONSTANT)

public:
    QString id;
    QString label;
    QRgb seedColor = 0;

    QColor seed() const { return QColor::fromRgba(seedColor); }
    // Identity is the id alone, so entries with different labels or seeds still compare equal when
    // their ids match.
    bool operator==(const AppThemeDefinition &o) const { return id == o.id; }
};

// The complete visual theme for one colour theme and brightness.
struct ThemeData
{
    Q_GADGET
    QML_VALUE_TYPE(themeData)
    Q_PROPERTY(bool dark READ dark CONSTANT)
    Q_PROPERTY(ColorScheme colors MEMBER colors CONSTANT)
    Q_PROPERTY(QString fontFamily MEMBER fontFamily CONSTANT)
    Q_PROPERTY(QColor appBarBackground READ appBarBackground CONSTANT)
    Q_PROPERTY(QColor appBarForeground READ appBarForeground CONSTANT)
    Q_PROPERTY(bool appBarCenterTitle MEMBER appBarCenterTitle CONSTANT)
    Q_PROPERTY(int cardElevation MEMBER cardElevation CONSTANT)
    Q_PROPERTY(int cardRadius MEMBER cardRadius CONSTANT)
    Q_PROPERTY(int buttonRadius MEMBER buttonRadius CONSTANT)
    Q_PROPERTY(int buttonPaddingHorizontal MEMBER buttonPaddingHorizontal CONSTANT)
    Q_PROPERTY(int buttonPaddingVertical MEMBER buttonPaddingVertical CONSTANT)
    Q_PROPERTY(int fieldRadius MEMBER fieldRadius CONSTANT)
    Q_PROPERTY(bool snackBarFloating MEMBER snackBarFloating CONSTANT)

public:
    ColorScheme colors;
    // Fonts::load() registers a substitution for exactly this spelling, so both places must change
    // together.
    QString fontFamily = QStringLiteral("ZenMaruGothic");
    bool appBarCenterTitle = true;
    int cardElevation = 1;
    int cardRadius = 16;
    int buttonRadius = 24;
    int buttonPaddingHorizontal = 24;
    int buttonPaddingVertical = 12;
    int fieldRadius = 12;
    bool snackBarFloating = true;

    bool dark() const { return colors.isDark(); }
    // The app bar colours are derived from the scheme on each read, so they follow a blend without
    // being stored or mixed separately.
    QColor appBarBackground() const { return colors.surface(); }
    QColor appBarForeground() const { return colors.onSurface(); }
    // Compares colours only. ActiveTheme::retarget() skips a theme that compares equal, so a theme
    // differing just in a radius or font would not be applied.
    bool operator==(const ThemeData &o) const { return colors == o.colors; }
};

namespace AppThemes {
enum class Brightness { Light, Dark };

// All themes, in the order they are offered.
const QList<AppThemeDefinition> &all();
// The theme with that id, or "brown" when there is none.
AppThemeDefinition byId(const QString &id);
bool exists(const QString &id);
// Only the seed and the brightness influence the result; id and label are not read.
ThemeData build(const AppThemeDefinition &theme, Brightness brightness);
} // namespace AppThemes

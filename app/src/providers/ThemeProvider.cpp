/*
 * Holds the chosen theme id and brightness mode, restores both from the cache store and writes
 * each back when it is changed. The light and dark theme data are built on request from the
 * current definition, so a new id takes effect at the next read.
 */
#include "providers/ThemeProvider.h"

#include "services/CacheService.h"
#include "utils/Notify.h"

#include <QPointer>
#include <QQmlEngine>

ThemeProvider::ThemeProvider(QObject *parent)
    : QObject(parent)
{}

ThemeData ThemeProvider::lightTheme() const
{
    return AppThemes::build(currentTheme(), AppThemes::Brightness::Light);
}

ThemeData ThemeProvider::darkTheme() const
{
    return AppThemes::build(currentTheme(), AppThemes::Brightness::Dark);
}

QString ThemeProvider::modeName(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::Light:
        return QStringLiteral("light");
    case ThemeMode::Dark:
        return QStringLiteral("dark");
    case ThemeMode::System:
        // Shares the return below with any value outside the enum. The names must match the ones
        // loadPersisted compares.
        break;
    }
    return QStringLiteral("system");
}

void ThemeProvider::loadPersisted()
{
    const auto id = CacheService::getString(QLatin1String(CacheKeys::selectedTheme));
    // A missing or unknown id leaves the selected one in place, which at start is "brown".
    if (id && AppThemes::exists(*id))
        _selectedThemeId = *id;
    // A missing mode becomes an empty string, which matches neither name and so ends as System.
    const QString mode = CacheService::getString(QLatin1String(CacheKeys::themeMode)).value_or(QString());
    if (mode == QLatin1String("light"))
        _themeMode = ThemeMode::Light;
    else if (mode == QLatin1String("dark"))
        _themeMode = ThemeMode::Dark;
    else
        _themeMode = ThemeMode::System;
    _loaded = true;
    emit changed();
}

void ThemeProvider::selectTheme(const QString &id)
{
    _selectedThemeId = id;
    notifyAfter(this, &ThemeProvider::changed,
                [&] { CacheService::setString(QLatin1String(CacheKeys::selectedTheme), id); });
}

void ThemeProvider::setThemeMode(ThemeMode mode)
{
    _themeMode = mode;
    notifyAfter(this, &ThemeProvider::changed,
                [&] { CacheService::setString(QLatin1String(CacheKeys::themeMode), modeName(mode)); });
}

QVariantList ThemeProvider::availableThemesForQml() const
{
    QVariantList out;
    for (const auto &t : AppThemes::all())
        out << QVariant::fromValue(t);
    return out;
}

#pragma once

#include "theme/AppThemes.h"

#include "utils/QmlSingleton.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The chosen colour theme and brightness mode, kept in the preference store.
class ThemeProvider
    : public QObject
    , public QmlSingleton<ThemeProvider>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString selectedThemeId READ selectedThemeId NOTIFY changed)
    Q_PROPERTY(ThemeMode themeMode READ themeMode NOTIFY changed)
    Q_PROPERTY(AppThemeDefinition currentTheme READ currentTheme NOTIFY changed)
    Q_PROPERTY(QVariantList availableThemes READ availableThemesForQml CONSTANT)
    Q_PROPERTY(ThemeData lightTheme READ lightTheme NOTIFY changed)
    Q_PROPERTY(ThemeData darkTheme READ darkTheme NOTIFY changed)

public:
    enum class ThemeMode { System, Light, Dark };
    Q_ENUM(ThemeMode)

    explicit ThemeProvider(QObject *parent = nullptr);

    QString selectedThemeId() const { return _selectedThemeId; }
    ThemeMode themeMode() const { return _themeMode; }
    AppThemeDefinition currentTheme() const { return AppThemes::byId(_selectedThemeId); }
    QList<AppThemeDefinition> availableThemes() const { return AppThemes::all(); }
    ThemeData lightTheme() const;
    ThemeData darkTheme() const;

    // Reads the stored choice; unknown values fall back to the defaults. Tells listeners once.
    void loadPersisted();
    // The stored choice has been read (start-up reads it before the first frame; the shell
    // then needs no second read).
    bool loaded() const { return _loaded; }
    // Both apply at once and tell listeners even when storing fails; the store error is rethrown.
    void selectTheme(const QString &id);
    void setThemeMode(ThemeMode mode);

    static QString modeName(ThemeMode mode);

signals:
    void changed();

private:
    QVariantList availableThemesForQml() const;

    QString _selectedThemeId = QStringLiteral("brown");
    ThemeMode _themeMode = ThemeMode::System;
    bool _loaded = false;
};

#pragma once

#include "providers/ThemeProvider.h"

#include "utils/QmlSingleton.h"

#include <QObject>
#include <QPointer>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

// The theme the window shows right now: the provider's light or dark theme, chosen by the
// theme mode (and the system's brightness in "system" mode). Every change blends all colours
// over 200 ms, so views bind to one place and never animate colours themselves.
class ActiveTheme
    : public QObject
    , public QmlSingleton<ActiveTheme>
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON
    Q_PROPERTY(ThemeData data READ data NOTIFY changed)
    Q_PROPERTY(ColorScheme colors READ colors NOTIFY changed)
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(bool systemDark READ systemDark NOTIFY changed)

public:
    static constexpr int animationMs = 200;

    explicit ActiveTheme(ThemeProvider *provider, QObject *parent = nullptr);

    ThemeData data() const { return _shown; }
    ColorScheme colors() const { return _shown.colors; }
    bool dark() const { return _target.dark(); }
    bool systemDark() const { return _systemDark; }

    // The theme being shown once any running blend has finished.
    ThemeData target() const { return _target; }
    // Overrides the detected system brightness (tests; the event filter keeps it current).
    void setSystemDark(bool dark);

signals:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void retarget();
    static bool detectSystemDark();

    QPointer<ThemeProvider> _provider;
    ThemeData _from;
    ThemeData _target;
    ThemeData _shown;
    bool _systemDark = false;
    bool _started = false;
    QVariantAnimation _blend;
};

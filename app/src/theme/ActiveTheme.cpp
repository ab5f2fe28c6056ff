/*
 * Picks the light or dark theme from the provider's mode and the system brightness, then moves the
 * shown colours towards it with a timed animation. Provider changes and system palette events both
 * end in retarget(), which fixes the two ends of the blend. Each animation step then rebuilds the
 * shown theme from those ends and emits changed().
 */
#include "theme/ActiveTheme.h"

#include <QGuiApplication>
#include <QPalette>
#include <QQmlEngine>
#include <QSettings>

ActiveTheme::ActiveTheme(ThemeProvider *provider, QObject *parent)
    : QObject(parent)
    , _provider(provider)
    , _systemDark(detectSystemDark())
{
    _blend.setStartValue(0.0);
    _blend.setEndValue(1.0);
    _blend.setDuration(animationMs);
    connect(&_blend, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        // Everything except the colours jumps to the target at the first step; only the colours
        // are then replaced by the mix.
        _shown = _target;
        _shown.colors = ColorScheme::lerp(_from.colors, _target.colors, v.toReal());
        emit changed();
    });
    connect(provider, &ThemeProvider::changed, this, &ActiveTheme::retarget);
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
    // Takes the first-run branch, so a valid theme is readable before the constructor returns.
    retarget();
}

void ActiveTheme::setSystemDark(bool dark)
{
    if (dark == _systemDark)
        return;
    _systemDark = dark;
    retarget();
}

bool ActiveTheme::eventFilter(QObject *watched, QEvent *event)
{
    // A filter on the application object also sees events meant for other objects, so the receiver
    // is checked to react once per change.
    if (watched == QCoreApplication::instance()
        && (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::ThemeChange))
        setSystemDark(detectSystemDark());
    return QObject::eventFilter(watched, event);
}

void ActiveTheme::retarget()
{
    if (!_provider)
        return;
    bool useDark = false;
    switch (_provider->themeMode()) {
    case ThemeProvider::ThemeMode::Light:
        break;
    case ThemeProvider::ThemeMode::Dark:
        useDark = true;
        break;
    case ThemeProvider::ThemeMode::System:
        useDark = _systemDark;
        break;
    }
    const ThemeData next = useDark ? _provider->darkTheme() : _provider->lightTheme();
    if (_started && next == _target)
        return;
    if (!_started) {
        // The very first theme is shown as it is: there is nothing to blend from.
        _started = true;
        _from = _target = _shown = next;
        emit changed();
        return;
    }
    // A change during a blend continues from what is on screen.
    _blend.stop();
    _from = _shown;
    _target = next;
    _blend.start();
}

bool ActiveTheme::detectSystemDark()
{
#ifdef Q_OS_WIN
    const QSettings personalize(
        QStringLiteral(
            "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
        QSettings::NativeFormat);
    const QVariant light = personalize.value(QStringLiteral("AppsUseLightTheme"));
    // When the registry value is absent, control falls through to the palette test below.
    if (light.isValid())
        return light.toInt() == 0;
#endif
    // The palette belongs to a GUI application (tests may run in a plain core application).
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) == nullptr)
        return false;
    const QPalette palette = QGuiApplication::palette();
    // A window darker than its text means dark mode: lightness 30 against 230 returns true.
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

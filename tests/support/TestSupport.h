#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

// Shared helpers for the Qt Test executables.
namespace TestSupport {

// Points the preference store at a fresh temporary directory (call from init()).
inline void isolatePreferences(QTemporaryDir &dir)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
}

// Collects every line written to Qt's message output while alive; warnings (and worse) and
// among them QML warnings (anything mentioning a .qml file) are also collected separately so
// a test can fail on them.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const;
    QStringList warnings() const;
    QStringList qmlWarnings() const;
    bool contains(const QString &text) const;
};

} // namespace TestSupport

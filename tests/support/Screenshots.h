#pragma once

#include <QDir>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QString>
#include <QtGlobal>

// Views under test can be looked at: with VELLIX_SCREENSHOT_DIR set, `keep` writes what the
// window shows to <dir>/<name>.png. Without it nothing happens.
namespace Screenshots {

inline void keep(QQuickWindow *window, QString name)
{
    const QString dir = qEnvironmentVariable("VELLIX_SCREENSHOT_DIR");
    if (dir.isEmpty() || !window)
        return;
    QDir().mkpath(dir);
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]+")), QStringLiteral("-"));
    window->grabWindow().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

} // namespace Screenshots

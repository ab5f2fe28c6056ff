#pragma once

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// The assets directory the host found next to the executable ("data/assets").
class AppPaths : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    static void setAssetsDir(const QString &dir);
    static QString assetsDir();
    // "images/chat_3.png" -> file URL inside the assets directory.
    Q_INVOKABLE static QUrl asset(const QString &relativePath);
};

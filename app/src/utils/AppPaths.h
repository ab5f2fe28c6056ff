#pragma once

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The assets directory the host found next to the executable ("data/assets").
class AppPaths : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // The QML singleton; brings AssetImages to the engine, for picture(). (No public default
    // constructor: QML would then make the singleton itself without asking create().)
    static AppPaths *create(QQmlEngine *engine, QJSEngine *);

    static void setAssetsDir(const QString &dir);
    static QString assetsDir();
    // "images/chat_3.png" -> file URL inside the assets directory.
    Q_INVOKABLE static QUrl asset(const QString &relativePath);
    // "icon.png" -> the picture for an Image, read by AssetImages without asking every image
    // plug-in first (what the start page shows).
    Q_INVOKABLE static QUrl picture(const QString &relativePath);

private:
    AppPaths() = default;
};

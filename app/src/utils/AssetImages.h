#pragma once

#include <QQuickImageProvider>

class QQmlEngine;

// Pictures of the assets directory for QML, as "image://asset/<path inside the directory>"
// (AppPaths.picture). Each is read with the decoder its suffix names, without detecting the
// format: detecting it for a file makes Qt load and ask every image plug-in it has (SVG, JPEG,
// GIF, ICO and the libraries behind them), which the start page has no use for.
// `sourceSize` is an upper bound: a larger picture is scaled down to fit inside it, keeping
// its proportions, as Qt does for an Image without a preserving fill mode; never up.
class AssetImages : public QQuickImageProvider
{
public:
    AssetImages();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // Adds the provider to `engine` unless the engine already has one under its name.
    static void install(QQmlEngine *engine);
    static QString providerName() { return QStringLiteral("asset"); }
};

/*
 * Answers image requests from QML by checking the id, opening the file under AppPaths::assetsDir()
 * and decoding it no larger than requested. A refused id or a failed read gives a null image and a
 * debug line.
 */
#include "utils/AssetImages.h"

#include "utils/AppPaths.h"
#include "utils/DebugLog.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QQmlEngine>

AssetImages::AssetImages()
    : QQuickImageProvider(QQuickImageProvider::Image)
{}

QImage AssetImages::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    // Only pictures inside the assets directory.
    const QString relative = QDir::cleanPath(id);
    // cleanPath() has already folded inner steps, so "a/../b.png" passes as "b.png" while
    // "a/../../b.png" arrives as "../b.png" and is refused.
    if (relative.isEmpty() || QDir::isAbsolutePath(relative) || relative == QLatin1String("..")
        || relative.startsWith(QLatin1String("../"))) {
        debugLog(QStringLiteral("[AssetImages] not an asset: ") + id);
        return {};
    }
    const QString path = QDir(AppPaths::assetsDir()).filePath(relative);
    QImageReader reader(path, QFileInfo(path).suffix().toLower().toLatin1());
    reader.setAutoDetectImageFormat(false);
    const QSize full = reader.size();
    // The same factor and rounding as Qt's own reading of a file for an Image.
    qreal ratio = 1.0;
    // A side of zero or less sets no bound. A 400x300 picture requested at 200x200 gets 0.5, then
    // min(0.5, 0.667), and is read at 200x150.
    if (requestedSize.width() > 0 && requestedSize.width() < full.width())
        ratio = qreal(requestedSize.width()) / full.width();
    if (requestedSize.height() > 0 && requestedSize.height() < full.height())
        ratio = qMin(ratio, qreal(requestedSize.height()) / full.height());
    if (ratio < 1.0)
        reader.setScaledSize(QSize(qRound(full.width() * ratio), qRound(full.height() * ratio)));
    QImage image = reader.read();
    if (image.isNull())
        debugLog(QStringLiteral("[AssetImages] cannot read ") + relative + QStringLiteral(": ")
                 + reader.errorString());
    // Reports the size before scaling; the decoded size stands in when the header gave none.
    if (size != nullptr)
        *size = full.isValid() ? full : image.size();
    return image;
}

void AssetImages::install(QQmlEngine *engine)
{
    if (engine != nullptr && engine->imageProvider(providerName()) == nullptr)
        engine->addImageProvider(providerName(), new AssetImages);
}

/*
 * Keeps the assets directory in one process-wide string and builds the URLs that QML uses for its
 * files. asset() reads that string when called, so setAssetsDir() has to run before it.
 */
#include "utils/AppPaths.h"

#include "utils/AssetImages.h"

#include <QDir>

namespace {
QString g_assetsDir;
}

void AppPaths::setAssetsDir(const QString &dir)
{
    g_assetsDir = dir;
}

QString AppPaths::assetsDir()
{
    return g_assetsDir;
}

QUrl AppPaths::asset(const QString &relativePath)
{
    return QUrl::fromLocalFile(QDir(g_assetsDir).filePath(relativePath));
}

QUrl AppPaths::picture(const QString &relativePath)
{
    return QUrl(QStringLiteral("image://") + AssetImages::providerName() + QLatin1Char('/') + relativePath);
}

AppPaths *AppPaths::create(QQmlEngine *engine, QJSEngine *)
{
    AssetImages::install(engine);
    return new AppPaths;
}

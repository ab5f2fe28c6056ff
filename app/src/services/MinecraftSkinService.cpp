/*
 * Builds head picture addresses from the given host, else the override kept in a function-local
 * static, else the configured base.
 */
#include "services/MinecraftSkinService.h"

#include "constants.h"

namespace {
QString &serviceBase()
{
    static QString base;
    return base;
}
} // namespace

void MinecraftSkinService::setServiceBase(const QString &base)
{
    serviceBase() = base;
}

QUrl MinecraftSkinService::headUrl(const QString &uuid, const QString &host)
{
    QString base = host;
    if (base.isEmpty())
        base = serviceBase().isEmpty() ? QString::fromUtf8(constants::avatarBaseUrl) : serviceBase();
    // A base ending in "//" loses both slashes, so "/avatar/" follows the host directly.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return QUrl(base + QStringLiteral("/avatar/") + QString::fromLatin1(QUrl::toPercentEncoding(uuid))
                    + QStringLiteral("/128"),
                QUrl::StrictMode);
}

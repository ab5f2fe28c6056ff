#include "services/MinecraftSkinService.h"

#include "constants.h"

QUrl MinecraftSkinService::headUrl(const QString &uuid, const QString &host)
{
    QString base = host.isEmpty() ? QString::fromUtf8(constants::avatarBaseUrl) : host;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return QUrl(base + QStringLiteral("/avatar/") + QString::fromLatin1(QUrl::toPercentEncoding(uuid))
                    + QStringLiteral("/128"),
                QUrl::StrictMode);
}

/*
 * Builds a user's billing address and hands it to the platform's URL launcher; without a launcher
 * nothing opens.
 */
#include "services/PurchasesService.h"

#include "constants.h"
#include "platform/Platform.h"

#include <QRegularExpression>

QString PurchasesService::encodeUriComponent(const QString &text)
{
    static const QByteArray unreserved = "-_.!~*'()";
    QString out;
    // Goes byte by byte over the UTF-8 form, so "é" becomes "%C3%A9".
    for (const char c : text.toUtf8()) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9')
            || unreserved.contains(c))
            out += QLatin1Char(c);
        else
            out += QStringLiteral("%%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

QUrl PurchasesService::webBillingUrl(const QString &link, const QString &uid)
{
    // A link that already ends in the uid is kept, so the uid is not appended twice.
    if (uid.isEmpty() || link.endsWith(QLatin1Char('/') + uid))
        return QUrl(link, QUrl::StrictMode);
    static const QRegularExpression trailingSlashes(QStringLiteral("/+$"));
    // A link ending in "shop//" with uid "u1" ends in "shop/u1".
    QString base = link;
    base.remove(trailingSlashes);
    return QUrl(base + QLatin1Char('/') + encodeUriComponent(uid), QUrl::StrictMode);
}

void PurchasesService::openWebBilling(const QString &uid)
{
    if (UrlLauncher *launcher = Platform::urlLauncher())
        launcher->openUrl(webBillingUrl(QString::fromUtf8(constants::webBillingUrl), uid));
}

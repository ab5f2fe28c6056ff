// Player look-up and point balances.

#include "services/ApiService.h"
#include "utils/JsonReader.h"

#include <QUrl>

namespace {
qint64 pointsOf(const QJsonObject &reply)
{
    return JsonReader(reply, "points balance").integer("points");
}
} // namespace

QCoro::Task<PlayerInfo> ApiService::getPlayer(QString name)
{
    // The name is one path segment whatever it holds ("/", spaces, "?").
    const QString path = QStringLiteral("/players/") + QString::fromLatin1(QUrl::toPercentEncoding(name));
    const QJsonObject reply = co_await _get(path);
    co_return PlayerInfo::fromJson(reply);
}

QCoro::Task<qint64> ApiService::getPointsBalance(QString accountType)
{
    const Pairs query{{QString::fromLatin1("target"), accountType}};
    const QJsonObject reply = co_await _get(QStringLiteral("/points/balance"), query);
    co_return pointsOf(reply);
}

// Player look-up, point balances and bookings, gift codes.

#include "services/ApiService.h"
#include "utils/JsonReader.h"

#include <QUrl>

namespace {
// The second argument to the reader only labels the record; the value itself comes from the
// reply's points member.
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

QCoro::Task<PointTransactionPage> ApiService::getPointsTransactions(QString accountType, int page)
{
    // The account type is sent under the key target, the same key getPointsBalance uses, so both
    // calls take the same kind of value.
    const Pairs query{{QString::fromLatin1("target"), accountType},
                      {QString::fromLatin1("page"), QString::number(page)}};
    const QJsonObject reply = co_await _get(QStringLiteral("/points/transactions"), query);
    co_return PointTransactionPage::fromJson(reply);
}

// _send repeats only GET requests after a closed connection, so this POST goes out at most once. A
// NetworkException does not prove the code is unused, because the connection may have dropped
// after the server took the request.
QCoro::Task<GiftCodeResult> ApiService::redeemGiftCode(QString code)
{
    OrderedJsonObject body;
    body.insert(QStringLiteral("code"), code);
    const QJsonObject reply = co_await _post(QStringLiteral("/gift-codes/redeem"), body);
    co_return GiftCodeResult::fromJson(reply);
}

// Asks for page 1 only; the method takes no page number, unlike getPointsTransactions.
QCoro::Task<GiftCodeHistory> ApiService::getGiftCodeHistory()
{
    const Pairs query{{QString::fromLatin1("page"), QString::fromLatin1("1")}};
    const QJsonObject reply = co_await _get(QStringLiteral("/gift-codes/history"), query);
    co_return GiftCodeHistory::fromJson(reply);
}

QCoro::Task<qint64> ApiService::getPointsBalance(QString accountType)
{
    const Pairs query{{QString::fromLatin1("target"), accountType}};
    const QJsonObject reply = co_await _get(QStringLiteral("/points/balance"), query);
    co_return pointsOf(reply);
}

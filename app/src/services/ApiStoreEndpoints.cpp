// Coin balance and membership.

#include "services/ApiExceptions.h"
#include "services/ApiService.h"
#include "utils/DebugLog.h"

#include <QJsonDocument>
#include <cmath>

QCoro::Task<qint64> ApiService::getCoinBalance()
{
    const QJsonObject reply = co_await _get(QStringLiteral("/store/coins"));
    const QJsonValue balance = reply.value(QStringLiteral("balance"));
    // A fractional balance is cut to its whole part; one beyond any real balance is as
    // unreadable as a missing one.
    const double value = balance.toDouble();
    if (!balance.isDouble() || !std::isfinite(value) || std::fabs(value) >= 9007199254740992.0) {
        debugLog(QStringLiteral("[ApiService] /store/coins の応答にbalanceがありません: ")
                 + QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact)));
        throw NetworkException(QStringLiteral("balance missing"));
    }
    // Truncation goes toward zero, so 12.9 becomes 12 and -12.9 becomes -12.
    co_return static_cast<qint64>(std::trunc(value));
}

QCoro::Task<SubscriptionStatus> ApiService::getSubscription()
{
    const QJsonObject reply = co_await _get(QStringLiteral("/store/subscription"));
    co_return SubscriptionStatus::fromJson(reply);
}

// The returned status is parsed from the server's reply, not assumed from `enabled`, so a caller
// should show the result rather than the value it asked for.
QCoro::Task<SubscriptionStatus> ApiService::setSubscriptionAutoRenew(bool enabled)
{
    OrderedJsonObject body;
    body.insert(QStringLiteral("enabled"), enabled);
    const QJsonObject reply = co_await _post(QStringLiteral("/store/subscription/auto-renew"), body);
    co_return SubscriptionStatus::fromJson(reply);
}

QCoro::Task<QList<StoreProduct>> ApiService::getStoreProducts()
{
    const QJsonObject reply = co_await _get(QStringLiteral("/store/products"));
    co_return StoreProduct::listFromJson(reply);
}

QCoro::Task<StoreProduct> ApiService::getStoreProduct(qint64 productId)
{
    const QString path = QStringLiteral("/store/products/") + QString::number(productId);
    const QJsonObject reply = co_await _get(path);
    co_return StoreProduct::fromJson(reply);
}

QCoro::Task<QJsonObject> ApiService::redeemStoreProduct(qint64 productId, QString target, bool autoRenew)
{
    // Keys go out in insertion order, so moving these lines changes the body that is sent.
    OrderedJsonObject body;
    body.insert(QStringLiteral("product_id"), productId);
    body.insert(QStringLiteral("target"), target);
    body.insert(QStringLiteral("auto_renew"), autoRenew);
    co_return co_await _post(QStringLiteral("/store/redeem"), body);
}

QCoro::Task<CoinHistoryPage> ApiService::getCoinHistory(int page)
{
    // The number is sent as given, with no lower bound applied here; callers must start at 1.
    const Pairs query{{QString::fromLatin1("page"), QString::number(page)}};
    const QJsonObject reply = co_await _get(QStringLiteral("/store/history"), query);
    co_return CoinHistoryPage::fromJson(reply);
}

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
    co_return static_cast<qint64>(std::trunc(value));
}

QCoro::Task<SubscriptionStatus> ApiService::getSubscription()
{
    const QJsonObject reply = co_await _get(QStringLiteral("/store/subscription"));
    co_return SubscriptionStatus::fromJson(reply);
}

QCoro::Task<SubscriptionStatus> ApiService::setSubscriptionAutoRenew(bool enabled)
{
    OrderedJsonObject body;
    body.insert(QStringLiteral("enabled"), enabled);
    const QJsonObject reply = co_await _post(QStringLiteral("/store/subscription/auto-renew"), body);
    co_return SubscriptionStatus::fromJson(reply);
}

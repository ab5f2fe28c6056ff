/*
 * Keeps the membership status of the signed-in user, fed by the stored flag, a backend fetch, a
 * redemption reply and the auto-renew call. Apart from the stored flag, these results pass through
 * _apply, which decides whether listeners are told and the flag is rewritten. clear advances a
 * generation number, which refresh and setAutoRenew compare after their wait.
 */
#include "providers/SubscriptionProvider.h"

#include "services/ApiExceptions.h"
#include "services/ApiService.h"
#include "services/CacheService.h"
#include "utils/DebugLog.h"
#include "utils/ErrorText.h"
#include "utils/JsonReader.h"

#include <QPointer>

namespace {
// The fields whose change the listeners hear of.
bool sameForListeners(const SubscriptionStatus &a, const SubscriptionStatus &b)
{
    return a.isSubscription == b.isSubscription && a.autoRenew == b.autoRenew && a.productId == b.productId
           && a.expiresAt == b.expiresAt && a.renewError == b.renewError;
}
} // namespace

SubscriptionProvider::SubscriptionProvider(StatusFetcher fetch, AutoRenewSetter setAutoRenew, QObject *parent)
    : QObject(parent)
    , _fetch(fetch ? std::move(fetch)
                   : StatusFetcher([] { return ApiService::instance().getSubscription(); }))
    , _setAutoRenew(setAutoRenew ? std::move(setAutoRenew) : AutoRenewSetter([](bool enabled) {
        return ApiService::instance().setSubscriptionAutoRenew(enabled);
    }))
{}

// The stored flag tells only of membership itself, so the other fields keep their defaults.
SubscriptionStatus SubscriptionProvider::cachedMemberPlaceholder()
{
    SubscriptionStatus s;
    s.isSubscription = true;
    return s;
}

QCoro::Task<> SubscriptionProvider::loadCached()
{
    // An answer from the backend outranks the stored flag. The placeholder leaves _fetched false,
    // so the first real status still replaces it with a signal.
    if (_fetched)
        co_return;
    if (CacheService::getBool(QLatin1String(CacheKeys::isSubscriptionCache))
        && !_subscription.isSubscription) {
        _subscription = cachedMemberPlaceholder();
        emit changed();
    }
}

QCoro::Task<> SubscriptionProvider::refresh()
{
    QPointer<SubscriptionProvider> self(this);
    const quint64 generation = _generation;
    std::exception_ptr failure;
    try {
        const SubscriptionStatus status = co_await _fetch();
        if (self && generation == _generation)
            _apply(status);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        debugLog(QStringLiteral("[Subscription] 状態取得失敗: ") + errorText(failure));
}

void SubscriptionProvider::_apply(const SubscriptionStatus &status)
{
    // Must be worked out before the assignment below, which would make both sides equal. The first
    // status after start or clear is announced even when equal, because fetched itself turns true.
    // A silent one is still stored, so fields outside the comparison stay current.
    const bool silent = _fetched && sameForListeners(status, _subscription);
    _subscription = status;
    _fetched = true;
    if (silent)
        return;
    // A silent status needs no write, since isSubscription is among the compared fields and has
    // not changed.
    storeFlag(status.isSubscription);
    emit changed();
}

void SubscriptionProvider::clear()
{
    _subscription = SubscriptionStatus();
    _fetched = false;
    // Outdates a refresh or auto-renew change still waiting, which would otherwise bring the old
    // status back.
    ++_generation;
    storeFlag(false);
    emit changed();
}

void SubscriptionProvider::applyFromRedeemResult(const QJsonObject &reply)
{
    const QJsonValue value = reply.value(QStringLiteral("subscription"));
    if (!value.isObject())
        return;
    // The redemption itself succeeded; an unreadable status must not turn it into a failure.
    // The next refresh brings the real status.
    try {
        _apply(SubscriptionStatus::fromJson(value.toObject()));
    } catch (const JsonParseError &e) {
        debugLog(QStringLiteral("[Subscription] 状態取得失敗: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> SubscriptionProvider::setAutoRenew(bool enabled)
{
    QPointer<SubscriptionProvider> self(this);
    const quint64 generation = _generation;
    const SubscriptionStatus status = co_await _setAutoRenew(enabled);
    // The change went through for the user who asked; after a sign-out it is not shown.
    if (self && generation == _generation)
        _apply(status);
}

void SubscriptionProvider::storeFlag(bool isSubscription)
{
    // The flag only speeds up the next start; a store that refuses it changes nothing now.
    try {
        CacheService::setBool(QLatin1String(CacheKeys::isSubscriptionCache), isSubscription);
    } catch (const std::exception &e) {
        debugLog(QStringLiteral("[Subscription] キャッシュ保存失敗: ") + QString::fromUtf8(e.what()));
    }
}

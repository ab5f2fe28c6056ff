#pragma once

#include "models/Account.h"
#include "utils/QmlSingleton.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <functional>

// The membership status shown everywhere. A returning member is shown as a member from the
// stored flag until the backend answers.
class SubscriptionProvider
    : public QObject
    , public QmlSingleton<SubscriptionProvider>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(SubscriptionStatus subscription READ subscription NOTIFY changed)
    Q_PROPERTY(bool fetched READ fetched NOTIFY changed)

public:
    using StatusFetcher = std::function<QCoro::Task<SubscriptionStatus>()>;
    using AutoRenewSetter = std::function<QCoro::Task<SubscriptionStatus>(bool)>;

    // Without functions the status comes from the backend.
    explicit SubscriptionProvider(StatusFetcher fetch = {}, AutoRenewSetter setAutoRenew = {},
                                  QObject *parent = nullptr);

    SubscriptionStatus subscription() const { return _subscription; }
    bool fetched() const { return _fetched; }

    static SubscriptionStatus cachedMemberPlaceholder();

    QCoro::Task<> loadCached();
    // Never fails: a failure leaves the status as it is and writes a diagnostic line.
    QCoro::Task<> refresh();
    void _apply(const SubscriptionStatus &status);
    void clear();
    void applyFromRedeemResult(const QJsonObject &reply);
    // Fails with the endpoint's error; the status is then unchanged.
    QCoro::Task<> setAutoRenew(bool enabled);

signals:
    void changed();

private:
    void storeFlag(bool isSubscription);

    StatusFetcher _fetch;
    AutoRenewSetter _setAutoRenew;
    SubscriptionStatus _subscription;
    bool _fetched = false;
    // Advanced by every clear (a sign-out): a status requested before it belongs to the
    // previous user and is dropped.
    quint64 _generation = 0;
};

#pragma once

#include "utils/QmlSingleton.h"

#include <QCoroTask>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

// The signed-in user's coin balance. Every refresh and every reset advances a counter, so an
// answer that arrives after a newer refresh or a sign-in change is dropped.
class PurchasesProvider
    : public QObject
    , public QmlSingleton<PurchasesProvider>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariant coinBalance READ coinBalanceForQml NOTIFY changed)
    Q_PROPERTY(QString coinBalanceLabel READ coinBalanceLabel NOTIFY changed)

public:
    using BalanceFetcher = std::function<QCoro::Task<qint64>()>;

    // Without a fetcher the balance comes from the backend.
    explicit PurchasesProvider(BalanceFetcher fetchBalance = {}, QObject *parent = nullptr);

    std::optional<qint64> coinBalance() const { return _coinBalance; }
    // Plain digits, or an em dash while the balance is unknown.
    QString coinBalanceLabel() const;
    // The label of `provider`, an em dash without one; the banners' text adds " コイン".
    static QString coinBalanceLabelOf(const PurchasesProvider *provider);
    static QString balanceBannerText(const PurchasesProvider *provider);
    std::optional<QString> uid() const { return _uid; }
    int requestCounter() const { return _requestCounter; }

    QCoro::Task<> refreshCoinBalance();
    QCoro::Task<> onSignedIn(QString uid);
    QCoro::Task<> onSignedOut();
    void _resetCoinBalance();
    void openWebBilling();

    // For views: starts a refresh; failures end in the diagnostic line only.
    Q_INVOKABLE void refresh();

signals:
    void changed();

private:
    QVariant coinBalanceForQml() const { return _coinBalance ? QVariant(*_coinBalance) : QVariant(); }

    BalanceFetcher _fetchBalance;
    std::optional<qint64> _coinBalance;
    int _requestCounter = 0;
    std::optional<QString> _uid;
};

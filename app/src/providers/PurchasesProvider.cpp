/*
 * Fetches and holds the coin balance of the signed-in user and turns it into display text.
 * onSignedIn and onSignedOut set or clear the uid, without which refreshCoinBalance fetches
 * nothing. Listeners hear of a new balance through one signal.
 */
#include "providers/PurchasesProvider.h"

#include "services/ApiExceptions.h"
#include "services/ApiService.h"
#include "services/PurchasesService.h"
#include "utils/DebugLog.h"
#include "utils/Detached.h"
#include "utils/ErrorText.h"

#include <QPointer>
#include <exception>

PurchasesProvider::PurchasesProvider(BalanceFetcher fetchBalance, QObject *parent)
    : QObject(parent)
    , _fetchBalance(fetchBalance ? std::move(fetchBalance)
                                 : BalanceFetcher([] { return ApiService::instance().getCoinBalance(); }))
{}

QString PurchasesProvider::coinBalanceLabelOf(const PurchasesProvider *provider)
{
    return provider ? provider->coinBalanceLabel() : QStringLiteral("\u2014");
}

QString PurchasesProvider::balanceBannerText(const PurchasesProvider *provider)
{
    return coinBalanceLabelOf(provider) + QStringLiteral(" コイン");
}

QString PurchasesProvider::coinBalanceLabel() const
{
    return _coinBalance ? QString::number(*_coinBalance) : QStringLiteral("\u2014");
}

QCoro::Task<> PurchasesProvider::refreshCoinBalance()
{
    // Advanced even without a uid, so an older fetch still waiting is outdated either way. With
    // refreshes numbered 1 and 2, answer 1 finds the counter at 2 and is dropped, whichever
    // arrives first.
    const int request = ++_requestCounter;
    if (!_uid) {
        _coinBalance.reset();
        emit changed();
        co_return;
    }
    QPointer<PurchasesProvider> self(this);
    std::exception_ptr failure;
    try {
        const qint64 balance = co_await _fetchBalance();
        if (!self || _requestCounter != request)
            co_return;
        _coinBalance = balance;
        emit changed();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // A failed fetch keeps the balance as it is and sends no signal.
    if (self)
        debugLog(QStringLiteral("[PurchasesProvider] コイン残高取得失敗: ") + errorText(failure));
}

QCoro::Task<> PurchasesProvider::onSignedIn(QString uid)
{
    // Drops the previous user's balance and outdates their pending fetch before the new uid is
    // set.
    _resetCoinBalance();
    _uid = uid;
    // The billing page needs no sign-in of its own: nothing to do for the service here.
    co_await refreshCoinBalance();
}

QCoro::Task<> PurchasesProvider::onSignedOut()
{
    _uid.reset();
    _resetCoinBalance();
    emit changed();
    co_return;
}

void PurchasesProvider::_resetCoinBalance()
{
    _coinBalance.reset();
    ++_requestCounter;
}

void PurchasesProvider::openWebBilling()
{
    PurchasesService::openWebBilling(_uid.value_or(QString()));
}

void PurchasesProvider::refresh()
{
    // refreshCoinBalance catches its own failures; the task runs on by itself.
    startDetached(refreshCoinBalance(), "PurchasesProvider");
}

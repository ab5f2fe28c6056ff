/*
 * Loads the balance and transactions of the selected account and keeps them for QML to read.
 * Everything goes through load: start, refresh and a switch of account begin again at page 1,
 * while loadMore appends the page at _nextPage. _loading admits one load at a time, and _shownType
 * remembers whose balance is held.
 */
#include "screens/PointsScreen.h"

#include "providers/AppDataProvider.h"
#include "services/ApiExceptions.h"
#include "services/MessageBars.h"
#include "services/PointsService.h"

#include <QVariantMap>
#include <exception>

namespace {

QCoro::Task<qint64> balanceFromBackend(QString accountType)
{
    co_return co_await PointsService::instance().getBalance(accountType);
}

QCoro::Task<PointTransactionPage> pageFromBackend(QString accountType, int page)
{
    co_return co_await PointsService::instance().getTransactions(accountType, page);
}

} // namespace

PointsScreen::PointsScreen(QObject *parent)
    : PointsScreen(nullptr, {}, {}, parent)
{}

PointsScreen::PointsScreen(AppDataProvider *appData, BalanceFetcher balance, PageFetcher page,
                           QObject *parent)
    : QObject(parent)
    , _appData(appData)
    , _fetchBalance(balance ? std::move(balance) : BalanceFetcher(balanceFromBackend))
    , _fetchPage(page ? std::move(page) : PageFetcher(pageFromBackend))
{}

AppDataProvider *PointsScreen::appData() const
{
    return _appData ? _appData.data() : AppDataProvider::instance();
}

QString PointsScreen::accountType() const
{
    const AppDataProvider *data = appData();
    return data ? data->selectedAccountType() : QStringLiteral("main");
}

int PointsScreen::accountTypeIndex() const
{
    return accountType() == QLatin1String("sub") ? 1 : 0;
}

QString PointsScreen::balanceText() const
{
    return _balance ? QString::number(*_balance) + QStringLiteral(" pt") : QStringLiteral("---");
}

QVariantList PointsScreen::rows() const
{
    QVariantList out;
    out.reserve(_transactions.size());
    for (const PointTransaction &t : _transactions) {
        out << QVariantMap{
            {QStringLiteral("title"), t.title()},
            {QStringLiteral("timeLabel"), t.timestampLabel()},
            {QStringLiteral("amountLabel"), t.amountLabel()},
            {QStringLiteral("outgoing"), t.isOutgoing()},
            {QStringLiteral("shop"), t.isPurchase() || t.isSale()},
        };
    }
    return out;
}

void PointsScreen::start()
{
    if (_started)
        return;
    // Set before loading, so that showing the screen again does not load a second time.
    _started = true;
    load(false);
}

void PointsScreen::refresh()
{
    load(false);
}

void PointsScreen::loadMore()
{
    if (_hasNext)
        load(true);
}

void PointsScreen::selectAccountType(int index)
{
    AppDataProvider *data = appData();
    if (!data || index < 0 || index > 1)
        return;
    data->selectAccountType(index == 1 ? QStringLiteral("sub") : QStringLiteral("main"));
    // This screen is not connected to the provider's signal, so it announces the new index itself.
    emit changed();
    if (_loading)
        _reloadPending = true;
    else
        load(false);
}

// With more set, the balance is left alone and the next page is appended; otherwise balance and
// list are replaced.
QCoro::Task<> PointsScreen::load(bool more)
{
    if (_loading)
        co_return;
    QPointer<PointsScreen> self(this);
    // Fixed for the whole run, so that balance and page belong to the same account even if the
    // selection changes between the two waits.
    const QString type = accountType();
    _loading = true;
    emit changed();
    try {
        std::optional<qint64> balance;
        if (!more) {
            _nextPage = 1;
            // Received in a local first, because the screen may be gone when the wait ends and
            // _balance with it.
            balance = co_await _fetchBalance(type);
            if (!self)
                co_return;
            _balance = balance;
            _shownType = type;
        }
        PointTransactionPage page = co_await _fetchPage(type, _nextPage);
        if (!self)
            co_return;
        if (more)
            _transactions.append(page.transactions);
        else
            _transactions = std::move(page.transactions);
        _hasNext = page.hasNext;
        // Advanced only after a page has arrived: when loading page 3 fails, the next loadMore
        // asks for page 3 again.
        ++_nextPage;
    } catch (...) {
        if (!self)
            co_return;
        // No game account in that slot is not a failure worth a message. What is shown
        // stays, unless it belongs to the other account: then the slot shows as empty.
        if (!isApiError(std::current_exception(), QStringLiteral("target_not_linked"))) {
            showErrorSnackBar(this, std::current_exception());
        } else if (_shownType && *_shownType != type) {
            // If "main" is shown and "sub" turns out to be unlinked, the values of "main" are
            // removed rather than shown under "sub".
            _balance.reset();
            _transactions.clear();
            _hasNext = false;
            _shownType.reset();
        }
    }
    // Has to be false before the pending reload below, which would otherwise return at once.
    _loading = false;
    emit changed();
    if (_reloadPending) {
        _reloadPending = false;
        load(false);
    }
}

/*
 * Pages through the coin history and keeps the rows of the list model in step with it. start() and
 * refresh() go through _load(false), which refreshes the balance, fetches page 1 and replaces the
 * entries; loadMore() goes through _load(true), which appends the next page. _loading admits one
 * load at a time, and changed() tells QML to read the balance and flags again. Pages come from a
 * replaceable function, by default the API call.
 */
#include "screens/store/StoreHistoryScreen.h"

#include "providers/PurchasesProvider.h"
#include "services/ApiService.h"
#include "services/MessageBars.h"
#include "services/Navigator.h"

#include <QVariantMap>

namespace {

QCoro::Task<CoinHistoryPage> pageFromBackend(int page)
{
    co_return co_await ApiService::instance().getCoinHistory(page);
}

QString iconOf(const CoinHistoryEntry &e)
{
    if (e.isDeposit())
        return QStringLiteral("add_card");
    return e.isSubscription ? QStringLiteral("workspace_premium") : QStringLiteral("card_giftcard");
}

QString amountKindOf(const CoinHistoryEntry &e)
{
    // Refunds are tested first, so a refunded entry is marked as such whether it was a deposit or
    // a redemption.
    if (e.isRefunded())
        return QStringLiteral("refunded");
    return e.isDeposit() ? QStringLiteral("deposit") : QStringLiteral("redeem");
}

} // namespace

StoreHistoryScreen::StoreHistoryScreen(QObject *parent)
    : StoreHistoryScreen(nullptr, {}, parent)
{}

StoreHistoryScreen::StoreHistoryScreen(PurchasesProvider *purchases, PageFetcher fetch, QObject *parent)
    : QObject(parent)
    , _purchases(purchases)
    , _fetch(fetch ? std::move(fetch) : PageFetcher(pageFromBackend))
{
    // The balance text comes from the provider, so its changes are passed on as this screen's own.
    if (PurchasesProvider *p = this->purchases())
        connect(p, &PurchasesProvider::changed, this, &StoreHistoryScreen::changed);
}

PurchasesProvider *StoreHistoryScreen::purchases() const
{
    return _purchases ? _purchases.data() : PurchasesProvider::instance();
}

QString StoreHistoryScreen::balanceText() const
{
    return PurchasesProvider::balanceBannerText(purchases());
}

QList<QVariantMap> StoreHistoryScreen::rows() const
{
    QList<QVariantMap> out;
    out.reserve(_entries.size());
    for (const CoinHistoryEntry &e : _entries) {
        out << QVariantMap{
            {QStringLiteral("key"), e.key},
            {QStringLiteral("title"), e.title},
            {QStringLiteral("categoryLabel"), e.categoryLabel.value_or(QString())},
            {QStringLiteral("subtitle"), e.subtitle()},
            {QStringLiteral("timeLabel"), e.occurredAtLabel()},
            {QStringLiteral("renewal"), e.isRenewal},
            {QStringLiteral("pending"), e.isPending()},
            {QStringLiteral("refunded"), e.isRefunded()},
            {QStringLiteral("amountLabel"), e.amountLabel()},
            {QStringLiteral("amountKind"), amountKindOf(e)},
            {QStringLiteral("imageUrl"), e.imageUrl.value_or(QString())},
            {QStringLiteral("icon"), iconOf(e)},
            {QStringLiteral("deposit"), e.isDeposit()},
            {QStringLiteral("opens"), e.productId.has_value()},
        };
    }
    return out;
}

void StoreHistoryScreen::start()
{
    if (_started)
        return;
    _started = true;
    _load(false);
}

void StoreHistoryScreen::refresh()
{
    _load(false);
}

void StoreHistoryScreen::loadMore()
{
    if (_hasMore)
        _load(true);
}

QCoro::Task<> StoreHistoryScreen::_load(bool more)
{
    // A request made during a load is dropped, not queued, so two answers cannot mix in _entries.
    if (_loading)
        co_return;
    QPointer<StoreHistoryScreen> self(this);
    _loading = true;
    _loadingMore = more;
    emit changed();
    if (!more) {
        _nextPage = 1;
        // A failed balance refresh is swallowed so that the history still loads.
        if (QPointer<PurchasesProvider> p = purchases()) {
            try {
                co_await p->refreshCoinBalance();
            } catch (...) {
            }
        }
        if (!self)
            co_return;
    }
    try {
        CoinHistoryPage page = co_await _fetch(_nextPage);
        if (!self)
            co_return;
        if (more)
            _entries += page.history;
        else
            _entries = std::move(page.history);
        _hasMore = page.hasNext;
        // The number advances only after a page has arrived: with pages 1 and 2 loaded it is 3,
        // and if page 3 fails the next loadMore() asks for page 3 again.
        ++_nextPage;
        _loaded = true;
        _model.setRows(rows());
    } catch (...) {
        if (!self)
            co_return;
        showErrorSnackBar(this, std::current_exception());
        // A failed first load also counts as loaded, so later reloads report refreshing().
        _loaded = true;
    }
    _loading = false;
    _loadingMore = false;
    emit changed();
}

void StoreHistoryScreen::openEntry(int index)
{
    // The bounds must be tested first, as QList::at() requires a valid index.
    if (index < 0 || index >= _entries.size() || !_entries.at(index).productId)
        return;
    Navigator::instance()->open(
        QStringLiteral("StoreProductDetailScreen"),
        {{QStringLiteral("productId"), static_cast<double>(*_entries.at(index).productId)}});
}

/*
 * Loads the store's products, reshapes them into nested variant maps for QML and re-emits the
 * change signals of two providers as its own. QML enters through start, refresh, openProduct and
 * openHistory, which launch coroutines without waiting for them. Since the screen can be destroyed
 * while a coroutine is suspended, each one holds a QPointer to it and checks that before touching
 * members again. The product list stays unset until the first load ends, well or badly, and later
 * loads replace it only on success.
 */
#include "screens/store/StoreScreen.h"

#include "providers/PurchasesProvider.h"
#include "providers/SubscriptionProvider.h"
#include "services/ApiService.h"
#include "services/MessageBars.h"
#include "services/Navigator.h"

#include <QVariantMap>
#include <algorithm>
#include <cmath>

StoreScreen::StoreScreen(QObject *parent)
    : StoreScreen(nullptr, nullptr, parent)
{}

StoreScreen::StoreScreen(PurchasesProvider *purchases, SubscriptionProvider *subscription, QObject *parent)
    : QObject(parent)
    , _purchases(purchases)
    , _subscription(subscription)
{
    // The accessor is used instead of the parameter, which shadows it, so that the shared instance
    // is connected too when none was passed in.
    if (PurchasesProvider *p = this->purchases())
        connect(p, &PurchasesProvider::changed, this, &StoreScreen::changed);
    if (SubscriptionProvider *s = this->subscription())
        connect(s, &SubscriptionProvider::changed, this, &StoreScreen::changed);
}

PurchasesProvider *StoreScreen::purchases() const
{
    // An injected provider that has since been destroyed reads as null here, so the call falls
    // back to the shared instance; callers still test the result for null.
    return _purchases ? _purchases.data() : PurchasesProvider::instance();
}

SubscriptionProvider *StoreScreen::subscription() const
{
    return _subscription ? _subscription.data() : SubscriptionProvider::instance();
}

QString StoreScreen::balanceText() const
{
    return PurchasesProvider::balanceBannerText(purchases());
}

int StoreScreen::_gridColumns(double width)
{
    // NaN would slip through the clamp, and converting it to int is undefined, so it must be
    // caught first. An infinite width gives 2 here, not 6.
    if (!std::isfinite(width) || width < 0)
        return 2;
    // For example, 800 / 180 is 4.44 and gives 4 columns; 300 gives 1, raised to 2; 1300 gives 7,
    // lowered to 6.
    return static_cast<int>(std::clamp(std::floor(width / 180.0), 2.0, 6.0));
}

QList<StoreSection> StoreScreen::_sections(const QList<StoreProduct> &products)
{
    return storeSections(products);
}

bool StoreScreen::holds(const StoreProduct &product) const
{
    const SubscriptionProvider *s = subscription();
    if (!s || !product.isSubscription)
        return false;
    const SubscriptionStatus status = s->subscription();
    // The product id counts only while the status says a subscription is active.
    return status.isSubscription && status.productId == product.id;
}

QVariantList StoreScreen::sectionsForQml() const
{
    QVariantList out;
    if (!_products)
        return out;
    for (const StoreSection &section : _sections(*_products)) {
        QVariantList cards;
        for (const StoreProduct &p : section.products) {
            // The id travels as a double because QML numbers are doubles, exact for integers up to
            // 2^53; openProduct receives it back in that form.
            cards << QVariantMap{
                {QStringLiteral("id"), static_cast<double>(p.id)},
                {QStringLiteral("name"), p.name},
                {QStringLiteral("priceText"), p.cardPriceText()},
                {QStringLiteral("imageUrl"), p.imageUrl.value_or(QString())},
                {QStringLiteral("icon"),
                 p.isCoinTopup() ? QStringLiteral("volunteer_activism") : QStringLiteral("card_giftcard")},
                {QStringLiteral("held"), holds(p)},
            };
        }
        out << QVariantMap{
            {QStringLiteral("title"), section.title},
            {QStringLiteral("description"), section.description.value_or(QString())},
            {QStringLiteral("hasDescription"),
             section.description.has_value() && !section.description->isEmpty()},
            {QStringLiteral("products"), cards},
        };
    }
    return out;
}

void StoreScreen::start()
{
    if (_started)
        return;
    // Set before loading and not reset, so later calls do nothing and further loads have to go
    // through refresh().
    _started = true;
    _load();
    // After the first frame: the view calls start from a zero timer.
    if (PurchasesProvider *p = purchases())
        p->refresh();
}

void StoreScreen::refresh()
{
    if (!_refreshing)
        runRefresh();
}

QCoro::Task<> StoreScreen::runRefresh()
{
    QPointer<StoreScreen> self(this);
    // Raised before the first suspension, so refresh() ignores repeated pulls. Failures of both
    // steps are swallowed on the way, which lets the flag drop again at the end.
    _refreshing = true;
    emit changed();
    co_await _load();
    if (!self)
        co_return;
    if (QPointer<PurchasesProvider> p = purchases()) {
        try {
            co_await p->refreshCoinBalance();
        } catch (...) {
        }
    }
    if (!self)
        co_return;
    _refreshing = false;
    emit changed();
}

QCoro::Task<> StoreScreen::_load()
{
    QPointer<StoreScreen> self(this);
    try {
        QList<StoreProduct> products = co_await ApiService::instance().getStoreProducts();
        if (!self)
            co_return;
        _products = std::move(products);
    } catch (...) {
        if (!self)
            co_return;
        showErrorSnackBar(this, std::current_exception());
        // A failed first load leaves an empty list, so listed() turns true and the spinner ends; a
        // failed reload keeps the products already on view.
        if (!_products)
            _products = QList<StoreProduct>();
    }
    emit changed();
}

void StoreScreen::openProduct(double productId)
{
    runOpen(QStringLiteral("StoreProductDetailScreen"), {{QStringLiteral("productId"), productId}});
}

void StoreScreen::openHistory()
{
    runOpen(QStringLiteral("StoreHistoryScreen"), {});
}

QCoro::Task<> StoreScreen::runOpen(QString screen, QVariantMap args)
{
    QPointer<StoreScreen> self(this);
    try {
        // Execution resumes here when the pushed screen's task finishes. A navigation failure is
        // ignored, so the balance and then the membership are still refreshed.
        co_await Navigator::instance()->push(screen, args);
    } catch (...) {
    }
    if (!self)
        co_return;
    if (QPointer<PurchasesProvider> p = purchases()) {
        try {
            co_await p->refreshCoinBalance();
        } catch (...) {
        }
    }
    if (!self)
        co_return;
    if (QPointer<SubscriptionProvider> s = subscription())
        co_await s->refresh();
}

#pragma once

#include "models/Store.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

class PurchasesProvider;
class SubscriptionProvider;

// The perk store: the coin balance and the products shelved by category. Opening a product or
// the history refreshes the balance and the membership once the user comes back.
class StoreScreen : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(StoreScreenController)
    // The banner: the balance label and " コイン".
    Q_PROPERTY(QString balanceText READ balanceText NOTIFY changed)
    // False until the first list (or the first failure) arrives: the spinner.
    Q_PROPERTY(bool listed READ listed NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    // [{title, description, hasDescription, products: [{id, name, priceText, imageUrl, icon, held}]}]
    Q_PROPERTY(QVariantList sections READ sectionsForQml NOTIFY changed)

public:
    explicit StoreScreen(QObject *parent = nullptr);
    StoreScreen(PurchasesProvider *purchases, SubscriptionProvider *subscription, QObject *parent = nullptr);

    QString balanceText() const;
    bool listed() const { return _products.has_value(); }
    bool refreshing() const { return _refreshing; }
    const std::optional<QList<StoreProduct>> &products() const { return _products; }

    // Columns of the product grid for an available width: one per 180, at least 2, at most 6.
    static int _gridColumns(double width);
    Q_INVOKABLE static int gridColumns(double width) { return _gridColumns(width); }
    // Grouped by category number in ascending order, the received order kept inside a group.
    static QList<StoreSection> _sections(const QList<StoreProduct> &products);

    // The first load once the screen is on view; the balance after it.
    Q_INVOKABLE void start();
    // Pull-to-refresh and F5: the products, then the balance.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void openProduct(double productId);
    Q_INVOKABLE void openHistory();

    QCoro::Task<> _load();

signals:
    void changed();

private:
    PurchasesProvider *purchases() const;
    SubscriptionProvider *subscription() const;
    QVariantList sectionsForQml() const;
    bool holds(const StoreProduct &product) const;
    QCoro::Task<> runRefresh();
    QCoro::Task<> runOpen(QString screen, QVariantMap args);

    QPointer<PurchasesProvider> _purchases;
    QPointer<SubscriptionProvider> _subscription;
    std::optional<QList<StoreProduct>> _products;
    bool _started = false;
    bool _refreshing = false;
};

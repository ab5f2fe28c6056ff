#pragma once

#include "models/Store.h"
#include "utils/KeyedListModel.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>

class PurchasesProvider;

// The coin balance and the coin history, page by page: coins received and perks redeemed.
class StoreHistoryScreen : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(StoreHistoryScreenController)
    Q_PROPERTY(QString balanceText READ balanceText NOTIFY changed)
    // Rows keyed by the entry's key: {key, title, categoryLabel, subtitle, timeLabel, renewal,
    // pending, refunded, amountLabel, amountKind ("deposit", "redeem", "refunded"), imageUrl,
    // icon, deposit, opens}.
    Q_PROPERTY(QAbstractItemModel *model READ model CONSTANT)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    // A reload from the first page after the first load: the pull spinner.
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)

public:
    using PageFetcher = std::function<QCoro::Task<CoinHistoryPage>(int page)>;

    explicit StoreHistoryScreen(QObject *parent = nullptr);
    StoreHistoryScreen(PurchasesProvider *purchases, PageFetcher fetch, QObject *parent = nullptr);

    QString balanceText() const;
    QList<QVariantMap> rows() const;
    QAbstractItemModel *model() { return &_model; }
    const QList<CoinHistoryEntry> &entries() const { return _entries; }
    bool hasMore() const { return _hasMore; }
    bool loading() const { return _loading; }
    bool loaded() const { return _loaded; }
    bool refreshing() const { return _loading && !_loadingMore && _loaded; }
    int nextPage() const { return _nextPage; }

    // The first load, once the screen is on view.
    Q_INVOKABLE void start();
    // Pull-to-refresh and F5: from the first page, the balance first.
    Q_INVOKABLE void refresh();
    // "さらに読み込む".
    Q_INVOKABLE void loadMore();
    // A line with a product opens that product; others do nothing.
    Q_INVOKABLE void openEntry(int index);

    QCoro::Task<> _load(bool more = false);

signals:
    void changed();

private:
    PurchasesProvider *purchases() const;

    QPointer<PurchasesProvider> _purchases;
    PageFetcher _fetch;
    KeyedListModel _model{QStringLiteral("key")};
    QList<CoinHistoryEntry> _entries;
    int _nextPage = 1;
    bool _hasMore = false;
    bool _loading = false;
    bool _loadingMore = false;
    bool _loaded = false;
    bool _started = false;
};

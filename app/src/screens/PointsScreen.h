#pragma once

#include "models/PointTransaction.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class AppDataProvider;

// The point balance and bookings of the game account the user selects ("main" or "sub"),
// page by page.
class PointsScreen : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(PointsScreenController)
    Q_PROPERTY(int accountTypeIndex READ accountTypeIndex NOTIFY changed)
    // "1,200 pt"-style balance, "---" while none is known.
    Q_PROPERTY(QString balanceText READ balanceText NOTIFY changed)
    // [{title, timeLabel, amountLabel, outgoing, shop}] in the order received.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool hasNext READ hasNext NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool showEmpty READ showEmpty NOTIFY changed)

public:
    using BalanceFetcher = std::function<QCoro::Task<qint64>(QString accountType)>;
    using PageFetcher = std::function<QCoro::Task<PointTransactionPage>(QString accountType, int page)>;

    explicit PointsScreen(QObject *parent = nullptr);
    PointsScreen(AppDataProvider *appData, BalanceFetcher balance, PageFetcher page,
                 QObject *parent = nullptr);

    int accountTypeIndex() const;
    QString balanceText() const;
    QVariantList rows() const;
    const QList<PointTransaction> &transactions() const { return _transactions; }
    std::optional<qint64> balance() const { return _balance; }
    bool hasNext() const { return _hasNext; }
    bool loading() const { return _loading; }
    bool showEmpty() const { return _transactions.isEmpty() && !_loading; }
    int nextPage() const { return _nextPage; }

    // The first load, once the screen is on view.
    Q_INVOKABLE void start();
    // Pull-to-refresh and F5: from the first page.
    Q_INVOKABLE void refresh();
    // "さらに読み込む".
    Q_INVOKABLE void loadMore();
    // The "メイン" / "サブ" selector: 0 or 1; the choice holds for the whole app.
    Q_INVOKABLE void selectAccountType(int index);

    QCoro::Task<> load(bool more);

signals:
    void changed();

private:
    AppDataProvider *appData() const;
    QString accountType() const;

    QPointer<AppDataProvider> _appData;
    BalanceFetcher _fetchBalance;
    PageFetcher _fetchPage;
    std::optional<qint64> _balance;
    QList<PointTransaction> _transactions;
    int _nextPage = 1;
    bool _hasNext = false;
    bool _loading = false;
    bool _started = false;
    // The account whose balance and bookings are shown.
    std::optional<QString> _shownType;
    // A reload asked for while another load ran (a switch of the account): it runs after it.
    bool _reloadPending = false;
};

#pragma once

#include "models/Trade.h"
#include "utils/KeyedListModel.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The trade board in one of three modes: everyone's open requests (with a favourites tab), the
// user's own requests (`mine`), or one player's (`mcName`). The last two list every status and
// have no tabs. Searches run only when asked for, always for the first page.
class TradeBoardScreen : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(TradeBoardScreenController)
    Q_PROPERTY(bool mine READ mine WRITE setMine NOTIFY changed)
    Q_PROPERTY(QString mcName READ mcName WRITE setMcName NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool showsTabs READ showsTabs NOTIFY changed)
    // The "依頼を投稿" button: not on one player's requests.
    Q_PROPERTY(bool canCompose READ canCompose NOTIFY changed)
    Q_PROPERTY(int currentTab READ currentTab WRITE setCurrentTab NOTIFY changed)
    // The filter fields as typed; searches trim them.
    Q_PROPERTY(QString paymentFilter READ paymentFilter WRITE setPaymentFilter NOTIFY changed)
    Q_PROPERTY(QString goodsFilter READ goodsFilter WRITE setGoodsFilter NOTIFY changed)
    // False until the first search ends (the spinner), then the list or its empty state.
    Q_PROPERTY(bool boardLoaded READ boardLoaded NOTIFY changed)
    Q_PROPERTY(bool favoritesLoaded READ favoritesLoaded NOTIFY changed)
    Q_PROPERTY(QString boardEmptyText READ boardEmptyText NOTIFY changed)
    Q_PROPERTY(QString favoritesEmptyText READ favoritesEmptyText CONSTANT)
    // Rows keyed by the request id: {key, id, authorName (null when unlinked), authorUuid,
    // postedAt, statusBadge, open, opacity, canChat, canClose, isFavorite, favoriteTooltip,
    // offerItem, offerQtyText, wantItem, wantQtyText, note}.
    Q_PROPERTY(QAbstractItemModel *boardModel READ boardModel CONSTANT)
    Q_PROPERTY(QAbstractItemModel *favoritesModel READ favoritesModel CONSTANT)

public:
    explicit TradeBoardScreen(QObject *parent = nullptr);

    bool mine() const { return _mine; }
    void setMine(bool mine);
    QString mcName() const { return _mcName; }
    void setMcName(const QString &name);
    // Own requests or one player's.
    bool singleAuthor() const { return _mine || !_mcName.isEmpty(); }
    QString title() const;
    bool showsTabs() const { return !singleAuthor(); }
    bool canCompose() const { return _mcName.isEmpty(); }
    int currentTab() const { return _currentTab; }
    // Selecting the favourites tab loads them the first time.
    void setCurrentTab(int tab);
    QString paymentFilter() const { return _paymentFilter; }
    void setPaymentFilter(const QString &text);
    QString goodsFilter() const { return _goodsFilter; }
    void setGoodsFilter(const QString &text);
    bool boardLoaded() const { return _board.has_value(); }
    bool favoritesLoaded() const { return _favorites.has_value(); }
    QString boardEmptyText() const;
    QString favoritesEmptyText() const;
    QAbstractItemModel *boardModel() { return &_boardModel; }
    QAbstractItemModel *favoritesModel() { return &_favoritesModel; }
    const std::optional<QList<TradeRequest>> &board() const { return _board; }
    const std::optional<QList<TradeRequest>> &favorites() const { return _favorites; }

    // The first search, once the screen is on view.
    Q_INVOKABLE void start();
    // The search button, a filter's search key, a pull on the board list.
    Q_INVOKABLE void search();
    // A pull on the favourites list.
    Q_INVOKABLE void loadFavorites();
    // The star of a card: `isFavorite` is the card's state when pressed.
    Q_INVOKABLE void toggleFavorite(qint64 tradeId, bool isFavorite);
    // "取引を終了する": no confirmation.
    Q_INVOKABLE void closeTrade(qint64 tradeId);
    // A card's head or name: the player pop-up, not for an unlinked author.
    Q_INVOKABLE void openPlayer(const QString &name);
    // A card's mail button: looks the player up, then opens the conversation with them.
    Q_INVOKABLE void openChat(const QString &name);
    // "依頼を投稿": the form, then a search after a successful post.
    Q_INVOKABLE void openComposer();

    QCoro::Task<> _search();
    QCoro::Task<> _loadFavorites();
    QCoro::Task<> _toggleFavorite(qint64 tradeId, bool isFavorite);
    QCoro::Task<> _closeTrade(qint64 tradeId);
    QCoro::Task<> _openComposer();

signals:
    void changed();

private:
    void publish();

    bool _mine = false;
    QString _mcName;
    int _currentTab = 0;
    QString _paymentFilter;
    QString _goodsFilter;
    std::optional<QList<TradeRequest>> _board;
    std::optional<QList<TradeRequest>> _favorites;
    KeyedListModel _boardModel{QStringLiteral("key")};
    KeyedListModel _favoritesModel{QStringLiteral("key")};
    bool _started = false;
};

/*
 * Keeps two lists of trade requests, the searched board and the favourites, each unset until its
 * first load has ended. The loading methods start detached coroutines that call the API, store the
 * reply and finish in publish, where both models are rebuilt from the stored lists. A change to a
 * trade is not patched into the rows: after a favourite is toggled, a trade closed or a request
 * posted, the board is searched again with the current filters. _mine and _mcName set whose trades
 * are searched for and which texts are shown.
 */
#include "screens/TradeBoardScreen.h"

#include "screens/ChatRoomScreen.h"
#include "services/ApiService.h"
#include "services/Dialogs.h"
#include "services/MessageBars.h"
#include "services/Navigator.h"
#include "utils/Detached.h"
#include "widgets/PlayerPopup.h"

#include <QPointer>
#include <QVariantMap>

namespace {

// Turns trades into the value maps held by the models. Missing optional texts become empty
// strings, except the author's name, which becomes an invalid QVariant so that the view can tell
// it is absent.
QList<QVariantMap> rowsOf(const QList<TradeRequest> &trades, bool closable)
{
    QList<QVariantMap> out;
    out.reserve(trades.size());
    for (const TradeRequest &t : trades) {
        // The id goes out twice, as text under key and as a double under id, because QML numbers
        // are doubles.
        out << QVariantMap{
            {QStringLiteral("key"), QString::number(t.id)},
            {QStringLiteral("id"), static_cast<double>(t.id)},
            {QStringLiteral("authorName"), t.authorMcName ? QVariant(*t.authorMcName) : QVariant()},
            {QStringLiteral("authorUuid"), t.authorMcUuid.value_or(QString())},
            {QStringLiteral("postedAt"), t.postedAtLabel().value_or(QString())},
            {QStringLiteral("statusBadge"), t.statusBadge().value_or(QString())},
            {QStringLiteral("open"), t.isOpen()},
            {QStringLiteral("opacity"), t.isOpen() ? 1.0 : 0.55},
            {QStringLiteral("canChat"), !t.isMine && t.authorMcName.has_value()},
            // Only the board tab closes, only one's own, only while open.
            {QStringLiteral("canClose"), closable && t.isMine && t.isOpen()},
            {QStringLiteral("isFavorite"), t.isFavorite},
            {QStringLiteral("favoriteTooltip"),
             t.isFavorite ? QStringLiteral("お気に入り解除") : QStringLiteral("お気に入り")},
            {QStringLiteral("offerItem"), t.offerItem},
            {QStringLiteral("offerQtyText"), QStringLiteral("×") + QString::number(t.offerQty)},
            {QStringLiteral("wantItem"), t.wantItem},
            {QStringLiteral("wantQtyText"), QStringLiteral("×") + QString::number(t.wantQty)},
            {QStringLiteral("note"), t.note.value_or(QString())},
        };
    }
    return out;
}

} // namespace

TradeBoardScreen::TradeBoardScreen(QObject *parent)
    : QObject(parent)
{}

void TradeBoardScreen::setMine(bool mine)
{
    if (_mine == mine)
        return;
    _mine = mine;
    emit changed();
}

void TradeBoardScreen::setMcName(const QString &name)
{
    if (_mcName == name)
        return;
    _mcName = name;
    emit changed();
}

// _mine is tested before _mcName, so the text for one's own posts wins when both are set;
// boardEmptyText uses the same order.
QString TradeBoardScreen::title() const
{
    if (_mine)
        return QStringLiteral("取引掲示板（自分の投稿）");
    if (!_mcName.isEmpty())
        return QStringLiteral("取引掲示板（") + _mcName + QStringLiteral("の投稿）");
    return QStringLiteral("取引掲示板");
}

QString TradeBoardScreen::boardEmptyText() const
{
    if (_mine)
        return QStringLiteral("あなたの取引依頼はまだありません");
    if (!_mcName.isEmpty())
        return QStringLiteral("取引依頼はまだありません");
    return QStringLiteral("該当する取引依頼がありません");
}

QString TradeBoardScreen::favoritesEmptyText() const
{
    return QStringLiteral("お気に入りの取引はありません（終了分は表示されません）");
}

void TradeBoardScreen::setCurrentTab(int tab)
{
    // Only 0 and 1 are accepted; another index, or the current one, is ignored without a signal.
    if (tab == _currentTab || tab < 0 || tab > 1)
        return;
    _currentTab = tab;
    emit changed();
    // The favourites are fetched when their tab is first opened. A failed load stores an empty
    // list, so coming back to the tab does not fetch again; loadFavorites does.
    if (tab == 1 && !singleAuthor() && !_favorites)
        startDetached(_loadFavorites(), "TradeBoardScreen");
}

// Only stores the text. The rows stay as they are until the next search reads both filters.
void TradeBoardScreen::setPaymentFilter(const QString &text)
{
    if (_paymentFilter == text)
        return;
    _paymentFilter = text;
    emit changed();
}

void TradeBoardScreen::setGoodsFilter(const QString &text)
{
    if (_goodsFilter == text)
        return;
    _goodsFilter = text;
    emit changed();
}

// Both models are rebuilt even when one list has changed. A list that is still unset gives an
// empty model, so the board can be published before the favourites have ever been loaded.
void TradeBoardScreen::publish()
{
    _boardModel.setRows(rowsOf(_board.value_or(QList<TradeRequest>()), true));
    _favoritesModel.setRows(rowsOf(_favorites.value_or(QList<TradeRequest>()), false));
    emit changed();
}

// Only the first call searches; later reloads go through search, which has no such guard.
void TradeBoardScreen::start()
{
    if (_started)
        return;
    _started = true;
    startDetached(_search(), "TradeBoardScreen");
}

void TradeBoardScreen::search()
{
    startDetached(_search(), "TradeBoardScreen");
}

void TradeBoardScreen::loadFavorites()
{
    startDetached(_loadFavorites(), "TradeBoardScreen");
}

QCoro::Task<> TradeBoardScreen::_search()
{
    // The screen can be destroyed while the request is pending, so self is tested after the await,
    // before members are used.
    QPointer<TradeBoardScreen> self(this);
    // A single author's board asks for trades of every status, the general one for open trades
    // only.
    const QString status = singleAuthor() ? QStringLiteral("all") : QStringLiteral("open");
    // An empty name means no filter by author and is passed as nullopt, not as an empty string.
    const std::optional<QString> name = _mcName.isEmpty() ? std::nullopt : std::optional<QString>(_mcName);
    try {
        TradeSearchResult result = co_await ApiService::instance().searchTrades(
            _paymentFilter.trimmed(), _goodsFilter.trimmed(), status, 1, _mine, name);
        if (!self)
            co_return;
        _board = std::move(result.trades);
    } catch (...) {
        if (!self)
            co_return;
        showErrorSnackBar(this, std::current_exception());
        // Results from an earlier search stay on the board after an error. Only a board that never
        // loaded gets the empty list, which ends its unset state.
        if (!_board)
            _board = QList<TradeRequest>();
    }
    publish();
}

QCoro::Task<> TradeBoardScreen::_loadFavorites()
{
    QPointer<TradeBoardScreen> self(this);
    try {
        QList<TradeRequest> trades = co_await ApiService::instance().getFavoriteTrades();
        if (!self)
            co_return;
        _favorites = std::move(trades);
    } catch (...) {
        if (!self)
            co_return;
        showErrorSnackBar(this, std::current_exception());
        if (!_favorites)
            _favorites = QList<TradeRequest>();
    }
    publish();
}

void TradeBoardScreen::toggleFavorite(qint64 tradeId, bool isFavorite)
{
    startDetached(_toggleFavorite(tradeId, isFavorite), "TradeBoardScreen");
}

QCoro::Task<> TradeBoardScreen::_toggleFavorite(qint64 tradeId, bool isFavorite)
{
    QPointer<TradeBoardScreen> self(this);
    try {
        // isFavorite is the state before the tap: true takes the star away, false adds it.
        if (isFavorite)
            co_await ApiService::instance().unfavoriteTrade(tradeId);
        else
            co_await ApiService::instance().favoriteTrade(tradeId);
        if (!self)
            co_return;
    } catch (...) {
        if (self)
            showErrorSnackBar(this, std::current_exception());
        // After a failure nothing is read again, so the rows keep the star they had.
        co_return;
    }
    // The star follows the backend: both lists are read again.
    co_await _search();
    // The nested search also waits for the network, so the screen may have gone by now even though
    // it was there before.
    if (!self)
        co_return;
    // Favourites that were never loaded stay unset, which leaves the fetch to the first visit to
    // their tab.
    if (_favorites)
        co_await _loadFavorites();
}

void TradeBoardScreen::openPlayer(const QString &name)
{
    if (!name.isEmpty())
        PlayerPopup::show(this, name);
}

void TradeBoardScreen::openChat(const QString &name)
{
    if (!name.isEmpty())
        startDetached(ChatRoomScreen::openWithPlayer(this, name), "TradeBoardScreen");
}

void TradeBoardScreen::openComposer()
{
    startDetached(_openComposer(), "TradeBoardScreen");
}

QCoro::Task<> TradeBoardScreen::_openComposer()
{
    QPointer<TradeBoardScreen> self(this);
    const QString dialog = QStringLiteral("TradeComposer");
    const QVariant answer = co_await Dialogs::instance()->show(dialog);
    // Any answer but true, an invalid QVariant included, ends here and leaves the board without a
    // new search.
    if (!self || answer != QVariant(true))
        co_return;
    co_await _search();
}

void TradeBoardScreen::closeTrade(qint64 tradeId)
{
    startDetached(_closeTrade(tradeId), "TradeBoardScreen");
}

QCoro::Task<> TradeBoardScreen::_closeTrade(qint64 tradeId)
{
    QPointer<TradeBoardScreen> self(this);
    try {
        co_await ApiService::instance().updateTrade(tradeId);
        if (!self)
            co_return;
    } catch (...) {
        if (self)
            showErrorSnackBar(this, std::current_exception());
        co_return;
    }
    // The new search decides what becomes of the row: the general board asks for open trades only,
    // while a single author's board asks for closed ones too. Nothing uses the screen after this
    // await, so self needs no further test.
    co_await _search();
}

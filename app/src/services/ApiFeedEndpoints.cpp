// The photo album and the trade board.

#include "services/ApiService.h"
#include "utils/JsonReader.h"

namespace {

QString postPath(qint64 id)
{
    return QStringLiteral("/posts/") + QString::number(id);
}

QString tradePath(qint64 id)
{
    return QStringLiteral("/trades/") + QString::number(id);
}

// Who the list is about: "mine" wins, a name only without it.
void addAuthor(ApiService::Pairs &query, bool mine, const std::optional<QString> &mcName)
{
    // With mine set and a name of "Alex", only mine=1 is sent. With mine unset and the name absent
    // or empty, the query gets no author entry at all.
    if (mine)
        query.append({QStringLiteral("mine"), QStringLiteral("1")});
    else if (mcName && !mcName->isEmpty())
        query.append({QStringLiteral("mc_name"), *mcName});
}

} // namespace

QCoro::Task<PostPage> ApiService::getPosts(std::optional<QString> mcName, bool mine, int page)
{
    Pairs query;
    // Values go in raw, because buildUrl percent-encodes each key and value when it joins the
    // pairs in this order.
    query.append({QStringLiteral("page"), QString::number(page)});
    addAuthor(query, mine, mcName);
    const QJsonObject reply = co_await _get(QStringLiteral("/posts"), query);
    co_return PostPage::fromJson(reply);
}

// The same path serves both directions and only the verb differs: POST sets the like, DELETE takes
// it back. The count returned comes from the server's reply, not from adding or subtracting one
// here, so callers should replace the number they show.
QCoro::Task<int> ApiService::setPostLiked(qint64 postId, bool liked)
{
    const QString path = postPath(postId) + QStringLiteral("/like");
    QJsonObject reply;
    if (liked)
        reply = co_await _post(path);
    else
        reply = co_await _delete(path);
    co_return clampLikeCount(JsonReader(reply, "PostLike").integer("like_count"));
}

// The reply is dropped. A refusal or a lost connection reaches the caller as an exception out of
// the await, so a normal return means the server answered with a 2xx status.
QCoro::Task<> ApiService::deletePost(qint64 postId)
{
    co_await _delete(postPath(postId));
}

QCoro::Task<> ApiService::createPost(QString text, QStringList imagePaths)
{
    Pairs fields;
    fields.append({QStringLiteral("body"), text});
    FileArrays images;
    // _multipart adds "[]" to this name and sends one part per path, so two pictures become two
    // parts both named images[]. An empty list adds no file part and the post goes out with its
    // text alone.
    images.append({QStringLiteral("images"), imagePaths});
    // The empty Pairs fills the slot for single files, which comes before the file arrays in the
    // parameter list.
    co_await _multipart(QStringLiteral("POST"), QStringLiteral("/posts"), fields, Pairs(), images);
}

QCoro::Task<TradeSearchResult> ApiService::searchTrades(QString offer, QString want, QString status, int page,
                                                        bool mine, std::optional<QString> mcName)
{
    Pairs query;
    if (!offer.isEmpty())
        query.append({QStringLiteral("offer"), offer});
    if (!want.isEmpty())
        query.append({QStringLiteral("want"), want});
    // Unlike offer and want, the status is sent even when empty. An empty offer, want "dirt",
    // status "open" and page 2 give want=dirt&status=open&page=2, followed by the author entry if
    // there is one.
    query.append({QStringLiteral("status"), status});
    query.append({QStringLiteral("page"), QString::number(page)});
    addAuthor(query, mine, mcName);
    const QJsonObject reply = co_await _get(QStringLiteral("/trades"), query);
    co_return TradeSearchResult::fromJson(reply);
}

QCoro::Task<QList<TradeRequest>> ApiService::getFavoriteTrades()
{
    const QJsonObject reply = co_await _get(QStringLiteral("/trades/favorites"));
    co_return TradeRequest::listFromJson(reply);
}

QCoro::Task<> ApiService::favoriteTrade(qint64 tradeId)
{
    co_await _post(tradePath(tradeId) + QStringLiteral("/favorite"));
}

QCoro::Task<> ApiService::unfavoriteTrade(qint64 tradeId)
{
    co_await _delete(tradePath(tradeId) + QStringLiteral("/favorite"));
}

QCoro::Task<> ApiService::updateTrade(qint64 tradeId)
{
    OrderedJsonObject body;
    // Closing is the one change this method can make, which is why it takes nothing but the id.
    body.insert(QStringLiteral("status"), QStringLiteral("closed"));
    co_await _patch(tradePath(tradeId), body);
}

QCoro::Task<> ApiService::createTrade(QString offerItem, qint64 offerQty, QString wantItem, qint64 wantQty,
                                      QString note)
{
    OrderedJsonObject body;
    body.insert(QStringLiteral("offer_item"), offerItem);
    body.insert(QStringLiteral("offer_qty"), offerQty);
    body.insert(QStringLiteral("want_item"), wantItem);
    body.insert(QStringLiteral("want_qty"), wantQty);
    body.insert(QStringLiteral("note"), note);
    co_await _post(QStringLiteral("/trades"), body);
}

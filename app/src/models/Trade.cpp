/*
 * Reads trade board replies into TradeRequest values and derives their status and time texts. A
 * search reply passes through TradeSearchResult::fromJson, which hands the same object to
 * listFromJson, which in turn calls TradeRequest::fromJson for each element.
 */
#include "models/Trade.h"

#include "utils/JsonReader.h"

std::optional<QString> TradeRequest::statusBadge() const
{
    if (isOpen())
        return std::nullopt;
    if (status == QLatin1String("closed"))
        return QStringLiteral("取引終了");
    return QStringLiteral("取下げ");
}

std::optional<QString> TradeRequest::postedAtLabel() const
{
    if (!createdAt || createdAt->size() < 16)
        return std::nullopt;
    // For "2025-03-07T14:05:00" this takes "03-07", the dash at index 2 becomes a slash, and the
    // time from index 11 completes "03/07 14:05".
    QString monthDay = createdAt->mid(5, 5);
    const qsizetype dash = monthDay.indexOf(QLatin1Char('-'));
    // Without a dash indexOf gives -1, which must not be used as an index.
    if (dash >= 0)
        monthDay[dash] = QLatin1Char('/');
    return monthDay + QLatin1Char(' ') + createdAt->mid(11, 5);
}

TradeRequest TradeRequest::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "TradeRequest");
    TradeRequest t;
    t.id = r.integer("id");
    t.authorMcName = r.optString("author_mc_name");
    t.authorMcUuid = r.optString("author_mc_uuid");
    t.offerItem = r.string("offer_item");
    t.offerQty = r.integer("offer_qty");
    t.wantItem = r.string("want_item");
    t.wantQty = r.integer("want_qty");
    t.note = r.optString("note");
    // The fallback is the member's own default, "open", for which statusBadge returns nothing.
    t.status = r.string("status", t.status);
    t.isFavorite = r.boolean("is_favorite");
    t.isMine = r.boolean("is_mine");
    t.createdAt = r.optString("created_at");
    return t;
}

QList<TradeRequest> TradeRequest::listFromJson(const QJsonObject &json)
{
    QList<TradeRequest> out;
    for (const QJsonObject &element : JsonReader(json, "TradeRequests").objects("trades"))
        out << fromJson(element);
    return out;
}

TradeSearchResult TradeSearchResult::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "TradeSearchResult");
    TradeSearchResult result;
    result.hasNext = r.boolean("has_next");
    result.trades = TradeRequest::listFromJson(json);
    return result;
}

#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// The two sides of a trade request. The "offer" side is what the poster takes in payment and
// the "want" side is what the poster puts on sale, everywhere: composer, card and filters.
namespace TradeSides {
// Card labels and filter hints.
inline QString paymentLabel()
{
    return QStringLiteral("支払い");
}
inline QString goodsLabel()
{
    return QStringLiteral("商品");
}
// Composer labels: the first fills "offer_item"/"offer_qty", the second "want_item"/"want_qty".
inline QString paymentInputLabel()
{
    return QStringLiteral("欲しいもの（支払い）");
}
inline QString goodsInputLabel()
{
    return QStringLiteral("売りたいもの");
}
} // namespace TradeSides

// One request of the trade board.
struct TradeRequest
{
    qint64 id = 0;
    // Null when the author has unlinked Minecraft.
    std::optional<QString> authorMcName;
    std::optional<QString> authorMcUuid;
    QString offerItem;
    qint64 offerQty = 0;
    QString wantItem;
    qint64 wantQty = 0;
    std::optional<QString> note;
    // "open", "closed" (finished by its author), anything else: withdrawn.
    QString status = QStringLiteral("open");
    bool isFavorite = false;
    bool isMine = false;
    // ISO-8601 text as sent.
    std::optional<QString> createdAt;

    bool isOpen() const { return status == QLatin1String("open"); }
    // Nothing for an open request, "取引終了" for a closed one, "取下げ" for any other status.
    std::optional<QString> statusBadge() const;
    // "03/07 14:05" from "2025-03-07T14:05:00", as written (no time-zone change); nothing when
    // the time is missing or shorter than 16 characters.
    std::optional<QString> postedAtLabel() const;

    static TradeRequest fromJson(const QJsonObject &json);
    // The "trades" array of an answer; missing or null is empty.
    static QList<TradeRequest> listFromJson(const QJsonObject &json);
};

// One page of a board search, newest first.
struct TradeSearchResult
{
    bool hasNext = false;
    QList<TradeRequest> trades;

    static TradeSearchResult fromJson(const QJsonObject &json);
};

#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// One point booking of a game account. Read by fromJson; a key of the wrong JSON type throws
// JsonParseError.
struct PointTransaction
{
    QString direction = QStringLiteral("sent");
    std::optional<QString> peerName;
    qint64 amount = 0;
    std::optional<QString> timestamp;

    // Bought from or sold to the shop, points sent away: how the row reads.
    bool isPurchase() const { return direction == QLatin1String("purchase"); }
    bool isSale() const { return direction == QLatin1String("sale"); }
    // Purchases and points sent take points away; everything else adds.
    bool isOutgoing() const { return isPurchase() || direction == QLatin1String("sent"); }
    // "ショップで購入", "ショップに売却", or the peer's name ("" without one).
    QString title() const;
    // "+120 pt" / "-40 pt".
    QString amountLabel() const;
    // In Japan time: "3月7日 14:04"; a text that is not a date as written; "" without one.
    QString timestampLabel() const;

    static PointTransaction fromJson(const QJsonObject &json);
};

struct PointTransactionPage
{
    bool hasNext = false;
    QList<PointTransaction> transactions;

    static PointTransactionPage fromJson(const QJsonObject &json);
};

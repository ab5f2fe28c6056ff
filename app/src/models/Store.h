#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

class JsonReader;

// The perk store's categories in display order (1..6), with their texts.
namespace StoreCategories {
// The label of a known category number; nothing outside 1..6.
std::optional<QString> label(int category);
std::optional<QString> description(int category);
// A category number as the backend may send it: a number cut to its whole part, a decimal
// text, anything else 0.
int _parseCategory(const QJsonValue &value);
} // namespace StoreCategories

// A coin amount from a reply: a whole number; one beyond what an integer holds exactly reads as
// missing, so no rounded figure is ever shown. A fraction or another JSON type is a fault of
// the reply (JsonParseError).
std::optional<qint64> readCoinAmount(const QJsonObject &json, const JsonReader &reader, const char *key);

// One product of the perk store.
struct StoreProduct
{
    qint64 id = 0;
    QString kind = QStringLiteral("redeemable");
    int category = 0;
    std::optional<QString> backendCategoryLabel;
    std::optional<QString> categoryDescription;
    QString name;
    std::optional<qint64> priceCoins;
    std::optional<QString> description;
    std::optional<QString> imageUrl;
    bool isSubscription = false;
    std::optional<QString> subscriptionPeriod;

    bool isRedeemable() const { return kind == QLatin1String("redeemable"); }
    bool isCoinTopup() const { return kind == QLatin1String("coin_topup"); }
    // The backend's label, else the table's, else "その他".
    QString categoryLabel() const;
    qint64 price() const { return priceCoins.value_or(0); }
    QString period() const { return subscriptionPeriod.value_or(QStringLiteral("1か月")); }
    // "コインチャージ", "300 コイン / 1か月" or "300 コイン".
    QString cardPriceText() const;
    // As on the card, but "コインのチャージ特典" for a top-up.
    QString detailPriceText() const;

    static StoreProduct fromJson(const QJsonObject &json);
    // The "products" list of a catalogue reply.
    static QList<StoreProduct> listFromJson(const QJsonObject &json);
};

// The products of one category, in the order received.
struct StoreSection
{
    QString title;
    std::optional<QString> description;
    QList<StoreProduct> products;
};

// Grouped by category number in ascending order, the received order kept inside a group; a
// group's title and description come from its first product, else from the table.
QList<StoreSection> storeSections(const QList<StoreProduct> &products);

// One line of the coin history: coins received or a perk redeemed.
struct CoinHistoryEntry
{
    QString key;
    QString type = QStringLiteral("redeem");
    qint64 id = 0;
    std::optional<qint64> productId;
    QString title;
    std::optional<QString> categoryLabel;
    std::optional<QString> imageUrl;
    qint64 amount = 0;
    std::optional<QString> target;
    std::optional<QString> targetMcName;
    QString status = QStringLiteral("granted");
    bool isSubscription = false;
    bool isRenewal = false;
    std::optional<QString> source;
    std::optional<QString> occurredAt;

    bool isDeposit() const { return type == QLatin1String("deposit"); }
    bool isPurchasedTopup() const { return source == QStringLiteral("in_app_purchase"); }
    bool isRefunded() const { return status == QLatin1String("refunded"); }
    bool isPending() const { return status == QLatin1String("pending"); }
    // "+500", "-300", "0".
    QString amountLabel() const;
    // "2025/03/07 14:05" from "2025-03-07T14:05:00", as written (no time-zone change).
    QString occurredAtLabel() const;
    // "コインチャージ", "運営による付与・返金" or "付与先 メイン: Steve".
    QString subtitle() const;

    static CoinHistoryEntry fromJson(const QJsonObject &json);
};

struct CoinHistoryPage
{
    bool hasNext = false;
    QList<CoinHistoryEntry> history;

    static CoinHistoryPage fromJson(const QJsonObject &json);
};

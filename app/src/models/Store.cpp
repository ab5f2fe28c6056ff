/*
 * Turns the perk store's JSON replies into plain values and derives the texts shown for them. A
 * catalogue reply goes through StoreProduct::listFromJson, and storeSections then groups the
 * products by category; a history reply goes through CoinHistoryPage::fromJson, one entry at a
 * time. Both paths share _parseCategory for category numbers, readCoinAmount for coin figures and
 * one constant table for the fallback texts.
 */
#include "models/Store.h"

#include "utils/JsonReader.h"

#include <QMap>
#include <cmath>
#include <limits>

namespace {
// Both texts are UTF-8 literals, which is why the lookups below decode them with fromUtf8.
struct Category
{
    const char *label;
    const char *description;
};
// A row's position is its category number minus one, so reordering rows gives existing numbers
// other texts.
constexpr Category categoryTable[] = {
    {"通常パック", "ずっと前からある安定のプラン！特典をまとめてパックにしたものです。"},
    {"アイテム＆使用権", "申請の手間を省いたり、広告を削除したりできる権限を扱っています。"},
    {"コスチューム", "歩いた場所や死亡時にパーティクルが発生するコスメティックです。"},
    {"矢の軌跡", "射った矢にパーティクルが付きます。冒険でもPvPでもアピールできます。"},
    {"エモート", "その場で使える演出アイテム。鯖民さんとの交流を盛り上げます。"},
    {"ペット", "あなたの後をついてくる相棒を召喚できるようになります。"},
};
constexpr int categoryCount = static_cast<int>(std::size(categoryTable));

const Category *categoryOf(int category)
{
    // The lower bound also rejects 0, the value _parseCategory gives for unreadable input, so the
    // index below stays within 0..5.
    if (category < 1 || category > categoryCount)
        return nullptr;
    return &categoryTable[category - 1];
}

QString withUnit(qint64 coins)
{
    return QString::number(coins) + QStringLiteral(" コイン");
}
} // namespace

std::optional<QString> StoreCategories::label(int category)
{
    if (const Category *c = categoryOf(category))
        return QString::fromUtf8(c->label);
    return std::nullopt;
}

std::optional<QString> StoreCategories::description(int category)
{
    if (const Category *c = categoryOf(category))
        return QString::fromUtf8(c->description);
    return std::nullopt;
}

int StoreCategories::_parseCategory(const QJsonValue &value)
{
    // Numbers beyond an int name no category: 0 like anything else unreadable.
    if (value.isDouble()) {
        // Cutting comes first, so 6.9 reads as 6. The range test must precede the cast, because
        // converting an out-of-range double to int is undefined behaviour.
        const double d = std::trunc(value.toDouble());
        if (!std::isfinite(d) || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
            return 0;
        return static_cast<int>(d);
    }
    if (value.isString()) {
        bool ok = false;
        // " 3 " gives 3, while "3.5" or an empty text fails the conversion and gives 0.
        const int parsed = value.toString().trimmed().toInt(&ok, 10);
        return ok ? parsed : 0;
    }
    return 0;
}

std::optional<qint64> readCoinAmount(const QJsonObject &json, const JsonReader &reader, const char *key)
{
    // Only a whole number too large to be exact is forgiven; the rest is read strictly.
    const QJsonValue v = json.value(QLatin1String(key));
    // A number such as 1e300 is whole yet fails isInteger, so it reads as missing. 12.5 fails the
    // trunc comparison instead and goes on to the strict reader, as do texts and null.
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (std::isfinite(d) && std::trunc(d) == d && !JsonReader::isInteger(v))
            return std::nullopt;
    }
    return reader.optInteger(key);
}

QString StoreProduct::categoryLabel() const
{
    // A label sent by the backend wins even over a known category number; "その他" is left for
    // numbers outside the table, 0 included.
    if (backendCategoryLabel)
        return *backendCategoryLabel;
    return StoreCategories::label(category).value_or(QStringLiteral("その他"));
}

QString StoreProduct::cardPriceText() const
{
    // The top-up test comes first, so a top-up shows no coin price even when it is marked as a
    // subscription. For the others a missing price shows as "0 コイン".
    if (isCoinTopup())
        return QStringLiteral("コインチャージ");
    if (isSubscription)
        return withUnit(price()) + QStringLiteral(" / ") + period();
    return withUnit(price());
}

QString StoreProduct::detailPriceText() const
{
    if (isCoinTopup())
        return QStringLiteral("コインのチャージ特典");
    return cardPriceText();
}

StoreProduct StoreProduct::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "StoreProduct");
    StoreProduct p;
    p.id = r.integer("id");
    p.kind = r.string("kind", p.kind);
    // Read past the JsonReader on purpose of tolerance: an odd category becomes 0 rather than a
    // fault of the reply.
    p.category = StoreCategories::_parseCategory(json.value(QStringLiteral("category")));
    p.backendCategoryLabel = r.optString("category_label");
    p.categoryDescription = r.optString("category_description");
    p.name = r.string("name");
    p.priceCoins = readCoinAmount(json, r, "price_coins");
    p.description = r.optString("description");
    p.imageUrl = r.optString("image_url");
    // The fallback depends on p.category, so the category has to be parsed before this line.
    p.isSubscription = r.boolean("is_subscription", p.category == 1);
    p.subscriptionPeriod = r.optString("subscription_period");
    // Carried for other clients; still type-checked.
    r.optString("rc_product_id");
    r.optInteger("display_order");
    return p;
}

QList<StoreProduct> StoreProduct::listFromJson(const QJsonObject &json)
{
    const JsonReader r(json, "StoreProducts");
    QList<StoreProduct> out;
    for (const QJsonObject &element : r.objects("products"))
        out << fromJson(element);
    return out;
}

QList<StoreSection> storeSections(const QList<StoreProduct> &products)
{
    // QMap iterates by ascending key, which gives the section order. Products of categories 3, 1,
    // 3 become a section for 1 with one product and a section for 3 with two; category 0 comes
    // ahead of both.
    QMap<int, QList<StoreProduct>> groups;
    for (const StoreProduct &p : products)
        groups[p.category] << p;
    QList<StoreSection> out;
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        // A group comes into being only when a product is appended to it, so there is always a
        // first one.
        const StoreProduct &first = it.value().first();
        StoreSection section;
        section.title = first.categoryLabel();
        // Stays empty when the first product has no description and its number is not in the
        // table.
        section.description = first.categoryDescription ? first.categoryDescription
                                                        : StoreCategories::description(first.category);
        section.products = it.value();
        out << section;
    }
    return out;
}

QString CoinHistoryEntry::amountLabel() const
{
    // Only the plus sign is added by hand; QString::number already writes the minus of a negative
    // amount.
    if (amount >= 1)
        return QStringLiteral("+") + QString::number(amount);
    return QString::number(amount);
}

QString CoinHistoryEntry::occurredAtLabel() const
{
    if (!occurredAt)
        return {};
    const QString &t = *occurredAt;
    // 16 characters reach exactly to the minutes, as in "2025-03-07T14:05". The first 10 are the
    // date, the separator at index 10 is skipped and the 5 from index 11 are the time. Shorter
    // text is shown unchanged.
    if (t.size() < 16)
        return t;
    QString date = t.left(10);
    date.replace(QLatin1Char('-'), QLatin1Char('/'));
    return date + QLatin1Char(' ') + t.mid(11, 5);
}

QString CoinHistoryEntry::subtitle() const
{
    if (isDeposit())
        return isPurchasedTopup() ? QStringLiteral("コインチャージ") : QStringLiteral("運営による付与・返金");
    // A missing target compares unequal to "sub" and so reads as "メイン", like any other value.
    QString out = QStringLiteral("付与先 ")
                  + (target == QStringLiteral("sub") ? QStringLiteral("サブ") : QStringLiteral("メイン"));
    if (targetMcName)
        out += QStringLiteral(": ") + *targetMcName;
    return out;
}

CoinHistoryEntry CoinHistoryEntry::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "CoinHistoryEntry");
    CoinHistoryEntry e;
    e.type = r.string("type", e.type);
    e.id = r.integer("id");
    // The fallback key joins type and id, so both must be read first. The type keeps a deposit and
    // a redemption with the same id apart: "deposit-7" and "redeem-7".
    e.key = r.string("key", e.type + QLatin1Char('-') + QString::number(e.id));
    e.productId = r.optInteger("product_id");
    e.title = r.string("title");
    const QJsonValue category = json.value(QStringLiteral("category"));
    // A missing key gives undefined, an explicit null gives null; both count as no category,
    // leaving no table label and a subscription fallback of false.
    const bool hasCategory = !category.isUndefined() && !category.isNull();
    const int categoryNumber = hasCategory ? StoreCategories::_parseCategory(category) : 0;
    e.categoryLabel = r.optString("category_label");
    if (!e.categoryLabel && hasCategory)
        e.categoryLabel = StoreCategories::label(categoryNumber);
    e.imageUrl = r.optString("image_url");
    // An amount that is missing or too large to be exact becomes 0 here, so amountLabel shows "0"
    // for it.
    e.amount = readCoinAmount(json, r, "amount").value_or(0);
    e.target = r.optString("target");
    e.targetMcName = r.optString("target_mc_name");
    e.status = r.string("status", e.status);
    e.isSubscription = r.boolean("is_subscription", hasCategory && categoryNumber == 1);
    e.isRenewal = r.boolean("is_renewal");
    e.source = r.optString("source");
    e.occurredAt = r.optString("occurred_at");
    // The results are dropped; the calls remain for their type check.
    r.optString("kind");
    r.optString("store");
    return e;
}

CoinHistoryPage CoinHistoryPage::fromJson(const QJsonObject &json)
{
    const JsonReader r(json, "CoinHistoryPage");
    CoinHistoryPage page;
    page.hasNext = r.boolean("has_next");
    // Entries keep the order in which the reply lists them.
    for (const QJsonObject &element : r.objects("history"))
        page.history << CoinHistoryEntry::fromJson(element);
    return page;
}

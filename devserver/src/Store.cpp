/*
 * Reads the store's catalogue and coin history out of the database as JSON, and charges
 * memberships whose period has ended. The single-product and whole-catalogue queries share one
 * column list and one row reader, so both give the same shape. Picture addresses for products and
 * history lines come from one function, while the picture itself is drawn on request from the
 * colour in the product's row. Renewal changes accounts, subscriptions and coin_history together,
 * and the lines it adds can then be read as history entries.
 */
#include "Store.h"

#include "Clock.h"
#include "Database.h"
#include "GameServer.h"
#include "GuildIcons.h"

namespace store {

namespace {

// productFrom() reads these by position, from id at 0 to display_order at 12, so a column added in
// the middle shifts the indexes after it.
const char *productColumns = "id, kind, category, category_label, category_description, name, price_coins,"
                             " description, picture_colour, is_subscription, subscription_period,"
                             " rc_product_id, display_order";

Json productFrom(Statement &st, const std::string &base)
{
    const auto id = st.integer(0);
    const auto category = st.integer(2);
    Json product = {{"id", id},
                    {"kind", st.text(1)},
                    {"category", category},
                    {"name", st.text(5)},
                    {"display_order", st.integer(12)}};
    // A NULL column leaves its key out altogether; the picture below differs, keeping its key with
    // a null value.
    const auto text = [&](int column, const char *key) {
        if (const auto value = st.optionalText(column))
            product[key] = *value;
    };
    text(3, "category_label");
    text(4, "category_description");
    text(7, "description");
    text(11, "rc_product_id");
    if (const auto price = st.optionalInteger(6))
        product["price_coins"] = *price;
    product["image_url"] = st.isNull(8) ? Json(nullptr) : Json(pictureUrl(base, id));
    // A stored flag wins over the category, so 0 in category 1 is no membership. Only a NULL flag
    // falls back on category 1 meaning membership.
    const bool membership = st.isNull(9) ? category == 1 : st.integer(9) != 0;
    product["is_subscription"] = membership;
    if (membership)
        product["subscription_period"] = st.optionalText(10).value_or("1か月");
    return product;
}

} // namespace

std::optional<Json> product(Database &db, std::int64_t id, const std::string &publicBaseUrl)
{
    auto st = db.prepare(std::string("SELECT ") + productColumns + " FROM store_products WHERE id = ?");
    st.bindAll(id);
    if (!st.step())
        return std::nullopt;
    return productFrom(st, publicBaseUrl);
}

Json products(Database &db, const std::string &publicBaseUrl)
{
    auto st = db.prepare(std::string("SELECT ") + productColumns
                         + " FROM store_products ORDER BY category, display_order, id");
    Json list = Json::array();
    while (st.step())
        list.push_back(productFrom(st, publicBaseUrl));
    return list;
}

std::string pictureUrl(const std::string &publicBaseUrl, std::int64_t productId)
{
    return publicBaseUrl + "/store-images/" + std::to_string(productId) + ".png";
}

std::optional<std::string> picturePng(Database &db, std::int64_t productId)
{
    const auto colour = db.scalar("SELECT picture_colour FROM store_products WHERE id = ?", productId);
    if (!colour)
        return std::nullopt;
    // The mask keeps the low 24 bits of the colour, and the id modulo 4 is the last argument:
    // product 6 passes 2. Both depend only on the row, so repeated requests ask for the same
    // drawing.
    return guildicons::drawEmblem(256, static_cast<std::uint32_t>(*colour) & 0xFFFFFF,
                                  static_cast<int>(productId % 4));
}

Json historyEntry(Database &db, std::int64_t entryId, const std::string &publicBaseUrl)
{
    // The LEFT JOIN keeps lines without a matching product. Their columns 12 to 15 are NULL, so
    // the picture is null and the category and kind keys are left out.
    auto st = db.prepare("SELECT h.id, h.type, h.product_id, h.title, h.amount, h.target, h.target_mc_name,"
                         " h.status, h.is_subscription, h.is_renewal, h.source, h.occurred_at,"
                         " p.category, p.category_label, p.picture_colour, p.kind"
                         " FROM coin_history h LEFT JOIN store_products p ON p.id = h.product_id"
                         " WHERE h.id = ?");
    st.bindAll(entryId);
    if (!st.step())
        return nullptr;
    const auto nullable = [&](int column) -> Json {
        if (const auto value = st.optionalText(column))
            return *value;
        return nullptr;
    };
    const auto type = st.text(1);
    // The key joins type and id, as in "redeem-7". A colour in column 14 can only come from a
    // matched product, so product_id is not NULL where the picture address is built from it.
    Json entry = {
        {"key", type + "-" + std::to_string(st.integer(0))},
        {"id", st.integer(0)},
        {"type", type},
        {"product_id", st.isNull(2) ? Json(nullptr) : Json(st.integer(2))},
        {"title", st.text(3)},
        {"amount", st.integer(4)},
        {"target", nullable(5)},
        {"target_mc_name", nullable(6)},
        {"status", st.text(7)},
        {"is_subscription", st.integer(8) != 0},
        {"is_renewal", st.integer(9) != 0},
        {"source", nullable(10)},
        {"occurred_at", st.text(11)},
        {"image_url", st.isNull(14) ? Json(nullptr) : Json(pictureUrl(publicBaseUrl, st.integer(2)))}};
    if (!st.isNull(12))
        entry["category"] = st.integer(12);
    if (const auto label = st.optionalText(13))
        entry["category_label"] = *label;
    if (const auto kind = st.optionalText(15))
        entry["kind"] = *kind;
    return entry;
}

void renewDue(Database &db, const Clock &clock)
{
    // Read once, so every pass measures against the same moment and the loop does not chase a
    // moving clock.
    const auto now = clock.nowIso();
    // Each pass either moves one membership a period on or stops its renewal, so this ends.
    for (;;) {
        // Takes the one membership that ended first, then asks again, because a renewed one may
        // still be due. With 30-day periods and an end 65 days ago, the end moves to 35 days ago,
        // 5 days ago and 25 days ahead: three charges and three history lines, if the coins last.
        auto due = db.prepare("SELECT s.account_id, s.product_id, s.product_name, s.price_coins, s.target,"
                              " s.expires_at, p.period_days, m.mc_name FROM subscriptions s"
                              " LEFT JOIN store_products p ON p.id = s.product_id"
                              " LEFT JOIN minecraft_links m ON m.account_id = s.account_id"
                              "   AND m.account_type = s.target"
                              " WHERE s.store_renewal = 1 AND s.auto_renew = 1 AND s.renew_error IS NULL"
                              " AND s.expires_at <= ? ORDER BY s.expires_at LIMIT 1");
        due.bindAll(now);
        if (!due.step())
            return;
        const auto account = due.integer(0);
        const auto productId = due.integer(1);
        const auto name = due.text(2);
        const auto price = due.integer(3);
        const auto target = due.text(4);
        const auto endedAt = due.text(5);
        const auto days = due.optionalInteger(6).value_or(defaultPeriodDays);
        const auto mcName = due.optionalText(7);

        // The charge, the new end and the history line are committed as one, so coins are not
        // taken without the period being granted.
        Transaction tx(db);
        // The balance test sits inside the UPDATE: a price of 100 against 80 coins changes no row.
        // changes() must be read before another statement runs.
        db.run("UPDATE accounts SET coins = coins - ? WHERE id = ? AND coins >= ?", price, account, price);
        if (db.changes() == 0) {
            // Clearing auto_renew also takes the row out of the query above, which lets the loop
            // go on to the next membership.
            db.run("UPDATE subscriptions SET auto_renew = 0, renew_error = 'insufficient_coins'"
                   " WHERE account_id = ?",
                   account);
        } else {
            // Counts from the old end, not from now, so a late run does not shift the billing
            // days. The current time is used only when the stored end cannot be parsed.
            const auto next = Clock::toIso(Clock::fromIso(endedAt).value_or(clock.now()) + days * 86400);
            db.run("UPDATE subscriptions SET expires_at = ? WHERE account_id = ?", next, account);
            // Spending is stored as a negative amount, and the line is dated at the end of the old
            // period, not at the time of this run.
            db.run("INSERT INTO coin_history (account_id, type, product_id, title, amount, target, "
                   "target_mc_name,"
                   " status, is_subscription, is_renewal, occurred_at)"
                   " VALUES (?, 'redeem', ?, ?, ?, ?, ?, ?, 1, 1, ?)",
                   account, productId, name, -price, target, mcName,
                   gameserver::reachable(db) ? "granted" : "pending", endedAt);
        }
        tx.commit();
    }
}

} // namespace store

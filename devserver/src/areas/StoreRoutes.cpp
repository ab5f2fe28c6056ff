/*
 * Sells perks for coins and reports what an account owns: its balance, its history and its
 * membership. redeem is where these meet: it lowers accounts.coins, adds a coin_history row and,
 * for a membership, writes the subscriptions row, all of which the other handlers read back. A
 * membership counts as running while its expires_at lies after the current time, and both redeem
 * and setAutoRenew apply that same test.
 */
#include "Areas.h"

#include "../Accounts.h"
#include "../Context.h"
#include "../GameServer.h"
#include "../Store.h"

#include <httplib.h>

// The store: the catalogue, redemptions paid with coins, the coin balance and history, and the
// membership. Renewals that fell due are booked before any request is answered (DevServer).
namespace {

constexpr std::int64_t historyPageSize = 20;

const std::string &baseUrl(Context &ctx)
{
    return ctx.services.settings.publicBaseUrl;
}

void productList(Context &ctx)
{
    ctx.ok({{"products", store::products(ctx.db, baseUrl(ctx))}});
}

void productDetail(Context &ctx)
{
    const auto product = store::product(ctx.db, ctx.idParam("id"), baseUrl(ctx));
    if (!product)
        throw ApiError::notFound("商品が見つかりません");
    ctx.ok(*product);
}

// Product pictures, drawn by this server; "<id>.png" of a product that has one.
void picture(Context &ctx)
{
    const auto &file = ctx.param("file");
    const std::string suffix = ".png";
    // The length test keeps the subtraction from wrapping below zero. "12.png" gives "12"; ".png"
    // gives an empty string and is refused.
    const auto digits = file.size() > suffix.size() ? file.substr(0, file.size() - suffix.size()) : "";
    // At most nine digits, so stoll below can neither fail nor overflow. The suffix is compared
    // last: "12.gif" yields "12" as well but is turned away here.
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos
        || file.compare(digits.size(), suffix.size(), suffix) != 0)
        throw ApiError::notFound("画像が見つかりません");
    const auto png = store::picturePng(ctx.db, std::stoll(digits));
    if (!png)
        throw ApiError::notFound("画像が見つかりません");
    ctx.res.status = 200;
    // 86400 seconds: clients may reuse a picture for a day before asking again.
    ctx.res.set_header("Cache-Control", "public, max-age=86400");
    ctx.res.set_content(*png, "image/png");
}

// Pays a product with coins and grants it to one of the account's game accounts, all in one
// transaction: a refusal changes nothing. A membership also starts its period; only one runs
// at a time.
void redeem(Context &ctx)
{
    const Json &body = ctx.body();
    const auto productId = field::optionalInteger(body, "product_id");
    if (!productId)
        throw ApiError::validation("product_id を指定してください");
    const auto target = field::oneOf(body, "target", {"main", "sub"});
    const auto autoRenew = field::optionalBool(body, "auto_renew").value_or(false);

    auto st = ctx.db.prepare("SELECT kind, name, price_coins, is_subscription, category, period_days"
                             " FROM store_products WHERE id = ?");
    st.bindAll(*productId);
    if (!st.step())
        throw ApiError::notFound("商品が見つかりません");
    if (st.text(0) != "redeemable")
        throw ApiError(409, "not_redeemable",
                       "この商品はコインでは交換できません。ブラウザで購入してください");
    const auto name = st.text(1);
    const auto price = st.optionalInteger(2).value_or(0);
    // A set is_subscription decides by itself; only when it is NULL does the category decide, with
    // 1 meaning a membership. A product with is_subscription 0 and category 1 is therefore no
    // membership.
    const bool membership = st.isNull(3) ? st.integer(4) == 1 : st.integer(3) != 0;
    const auto days = st.optionalInteger(5).value_or(store::defaultPeriodDays);

    // The reward goes to a linked game account, so the name is resolved before any coins move. The
    // lambda also ends the statement's life before the transaction starts.
    const auto mcName = [&]() -> std::optional<std::string> {
        auto link =
            ctx.db.prepare("SELECT mc_name FROM minecraft_links WHERE account_id = ? AND account_type = ?");
        link.bindAll(ctx.accountId, target);
        if (!link.step())
            return std::nullopt;
        return link.text(0);
    }();
    if (!mcName)
        throw ApiError(404, "target_not_linked", "マイクラアカウントが連携されていません");
    // Read once, so the membership check and the history entry use the same moment.
    const auto now = ctx.clock.nowIso();
    if (membership
        && ctx.db.scalar("SELECT 1 FROM subscriptions WHERE account_id = ? AND expires_at > ?", ctx.accountId,
                         now))
        throw ApiError(409, "already_subscribed", "すでに有料プランに加入中です");

    Transaction tx(ctx.db);
    // Checks and pays in one statement. With a price of 300, a balance of 300 drops to 0, while a
    // balance of 250 matches no row and stays untouched.
    ctx.db.run("UPDATE accounts SET coins = coins - ? WHERE id = ? AND coins >= ?", price, ctx.accountId,
               price);
    // changes() reports on the latest statement, so nothing may be written between the update and
    // this test.
    if (ctx.db.changes() == 0)
        throw ApiError(409, "insufficient_coins", "コインが不足しています");
    // An unreachable game server does not stop the purchase: the coins are spent and the entry is
    // recorded as pending instead of granted.
    const bool granted = gameserver::reachable(ctx.db);
    // Spending is stored as a negative amount: a price of 300 becomes -300.
    ctx.db.run(
        "INSERT INTO coin_history (account_id, type, product_id, title, amount, target, target_mc_name,"
        " status, is_subscription, occurred_at) VALUES (?, 'redeem', ?, ?, ?, ?, ?, ?, ?, ?)",
        ctx.accountId, *productId, name, -price, target, mcName, granted ? "granted" : "pending", membership,
        now);
    // Must be read before the membership is inserted, which would replace the last insert id with
    // its own.
    const auto entryId = ctx.db.lastInsertId();
    if (membership) {
        // REPLACE lets a new membership take the place of an ended one and clears its renew_error.
        // The period is counted in seconds from now: 30 days add 2,592,000.
        ctx.db.run(
            "INSERT OR REPLACE INTO subscriptions (account_id, product_id, product_name, price_coins, target,"
            " expires_at, auto_renew, renew_error, store_renewal) VALUES (?, ?, ?, ?, ?, ?, ?, NULL, 1)",
            ctx.accountId, *productId, name, price, target, Clock::toIso(ctx.clock.now() + days * 86400),
            autoRenew);
    }
    tx.commit();

    Json reply = {
        {"granted", granted},
        {"balance", ctx.db.scalar("SELECT coins FROM accounts WHERE id = ?", ctx.accountId).value_or(0)},
        {"history_id", entryId}};
    if (membership)
        reply["subscription"] = accounts::subscription(ctx.db, ctx.accountId, ctx.clock);
    ctx.ok(reply);
}

// Coins received and perks redeemed, newest first, 20 a page.
void history(Context &ctx)
{
    const auto page = ctx.pageQuery();
    std::vector<std::int64_t> ids;
    {
        auto st = ctx.db.prepare("SELECT id FROM coin_history WHERE account_id = ?"
                                 " ORDER BY occurred_at DESC, id DESC LIMIT ? OFFSET ?");
        // Asks for one entry more than a page to learn whether another follows. Page 3 skips 40
        // and fetches up to 21; a 21st id sets has_next and is dropped again.
        st.bindAll(ctx.accountId, historyPageSize + 1, (page - 1) * historyPageSize);
        // The ids are collected first, so this statement is finished before historyEntry uses the
        // database for each of them.
        while (st.step())
            ids.push_back(st.integer(0));
    }
    const bool hasNext = static_cast<std::int64_t>(ids.size()) > historyPageSize;
    if (hasNext)
        ids.pop_back();
    Json list = Json::array();
    for (const auto id : ids)
        list.push_back(store::historyEntry(ctx.db, id, baseUrl(ctx)));
    ctx.ok({{"history", list}, {"has_next", hasNext}});
}

void coins(Context &ctx)
{
    ctx.ok(
        {{"balance", ctx.db.scalar("SELECT coins FROM accounts WHERE id = ?", ctx.accountId).value_or(0)}});
}

// The same status that "/account/me" reports under "subscription".
void subscription(Context &ctx)
{
    ctx.ok(accounts::subscription(ctx.db, ctx.accountId, ctx.clock));
}

// Switches automatic renewal of the running membership on or off. A membership whose period
// has ended counts as none and stays as it was.
void setAutoRenew(Context &ctx)
{
    // Missing and false are different here: false switches renewal off, while a missing value is
    // an error.
    const auto enabled = field::optionalBool(ctx.body(), "enabled");
    if (!enabled)
        throw ApiError::validation("enabled を指定してください");
    ctx.db.run("UPDATE subscriptions SET auto_renew = ? WHERE account_id = ? AND expires_at > ?", *enabled,
               ctx.accountId, ctx.clock.nowIso());
    // SQLite counts matched rows even when the value stays the same, so repeating the current
    // setting succeeds and 0 means that no membership is running.
    if (ctx.db.changes() == 0)
        throw ApiError(409, "not_subscribed", "有料プランに加入していません");
    ctx.ok(accounts::subscription(ctx.db, ctx.accountId, ctx.clock));
}

} // namespace

void addStoreRoutes(Router &router)
{
    router.add("GET", "/store/products", Access::Account, productList);
    router.add("GET", "/store/products/{id}", Access::Account, productDetail);
    router.add("POST", "/store/redeem", Access::Account, redeem);
    router.add("GET", "/store/history", Access::Account, history);
    // The one route here that needs no account.
    router.add("GET", "/store-images/{file}", Access::Public, picture);
    router.add("GET", "/store/coins", Access::Account, coins);
    router.add("GET", "/store/subscription", Access::Account, subscription);
    router.add("POST", "/store/subscription/auto-renew", Access::Account, setAutoRenew);
}

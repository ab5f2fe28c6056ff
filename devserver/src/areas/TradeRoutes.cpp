/*
 * Serves the trade board: each handler reads its input from the Context, refuses bad input by
 * throwing an ApiError, and then runs SQL or a function from trades before answering through
 * ctx.ok. Handlers that take an id go through existingTrade first, so an unknown trade is reported
 * before the body or the ownership is looked at. Creating and closing both answer with the trade
 * read back from the database for the calling account.
 */
#include "Areas.h"

#include "../AuthorFilter.h"
#include "../Context.h"
#include "../Text.h"
#include "../Trades.h"

// The trade board: searching requests, posting and closing one's own, and favourites.
namespace {

// An absent parameter becomes an empty string and takes the same path as one that was given. The
// length is counted in code points after trimming, so surrounding blanks do not use up the limit,
// and a value for which no count comes back is refused like one that is too long.
std::string filterQuery(Context &ctx, const char *key)
{
    const auto value = text::trimmed(ctx.query(key).value_or(""));
    const auto length = text::codePoints(value);
    if (!length || *length > trades::maxFilterChars)
        throw ApiError::validation(std::string(key) + " は" + std::to_string(trades::maxFilterChars)
                                   + "文字までの文字列で指定してください");
    return value;
}

void search(Context &ctx)
{
    trades::Search search;
    search.offer = filterQuery(ctx, "offer");
    search.want = filterQuery(ctx, "want");
    const auto status = ctx.query("status").value_or("open");
    if (status != "open" && status != "all")
        throw ApiError::validation("status は open か all で指定してください");
    // Only the explicit value "all" clears this flag, since an absent status has already become
    // "open".
    search.openOnly = status == "open";
    search.page = ctx.pageQuery();
    const auto author = authorFilter(ctx);
    search.author = author.account;
    // An author filter that matches nobody is answered here as an empty last page, without running
    // the search.
    if (author.nobody)
        ctx.ok({{"trades", Json::array()}, {"has_next", false}});
    else
        ctx.ok(trades::search(ctx.db, search, ctx.accountId));
}

// An absent field is turned into an empty string so that it meets the same refusal as an empty
// one.
std::string itemField(const Json &body, const char *key)
{
    const auto raw = field::optionalString(body, key, 4096);
    const auto item = text::checked(raw.value_or(""), key, trades::maxItemChars, false);
    if (item.empty())
        throw ApiError::validation(std::string(key) + " を入力してください");
    return item;
}

// Both bounds are inclusive. The test for a missing value comes first because the optional may not
// be dereferenced without one.
std::int64_t quantityField(const Json &body, const char *key)
{
    const auto quantity = field::optionalInteger(body, key);
    if (!quantity || *quantity < 1 || *quantity > trades::maxQuantity)
        throw ApiError::validation(std::string(key) + " は1から" + std::to_string(trades::maxQuantity)
                                   + "までの整数で指定してください");
    return *quantity;
}

// All five fields are checked before the insert, so a refusal leaves no row behind. The insert
// names no status, which leaves that column to its default.
void create(Context &ctx)
{
    const Json &body = ctx.body();
    const auto offerItem = itemField(body, "offer_item");
    const auto offerQty = quantityField(body, "offer_qty");
    const auto wantItem = itemField(body, "want_item");
    const auto wantQty = quantityField(body, "want_qty");
    // A missing note and an empty one end up the same: both reach the insert as nullopt, not as an
    // empty string.
    const auto note = text::checked(field::optionalString(body, "note", 16384).value_or(""), "note",
                                    trades::maxNoteChars, true);
    ctx.db.run("INSERT INTO trades (account_id, offer_item, offer_qty, want_item, want_qty, note, created_at)"
               " VALUES (?, ?, ?, ?, ?, ?, ?)",
               ctx.accountId, offerItem, offerQty, wantItem, wantQty,
               note.empty() ? std::nullopt : std::optional(note), ctx.clock.nowIso());
    // The new id has to be read before anything else is inserted on this connection.
    ctx.ok(*trades::object(ctx.db, ctx.db.lastInsertId(), ctx.accountId));
}

std::int64_t existingTrade(Context &ctx)
{
    const auto id = ctx.idParam("id");
    if (!ctx.db.scalar("SELECT 1 FROM trades WHERE id = ?", id))
        throw ApiError::notFound("取引依頼が見つかりません");
    return id;
}

// Closing is the one change there is, and only the author makes it, while the request is open.
// Closing a closed request again changes nothing.
void update(Context &ctx)
{
    const auto tradeId = existingTrade(ctx);
    // The result is dropped because "closed" is the single value listed; the call is there for its
    // check.
    field::oneOf(ctx.body(), "status", {"closed"});
    // Declared outside the block so that the prepared statement is gone before the UPDATE below
    // touches the same table.
    std::string status;
    {
        auto st = ctx.db.prepare("SELECT account_id, status FROM trades WHERE id = ?");
        st.bind(1, tradeId);
        st.step();
        if (st.integer(0) != ctx.accountId)
            throw ApiError::forbidden("自分の取引依頼だけ終了できます");
        status = st.text(1);
    }
    // A closed request passes this test, skips the UPDATE and is answered as it stands, so its
    // first closed_at is kept.
    if (status != "open" && status != "closed")
        throw ApiError(409, "trade_not_open", "この取引依頼は取り下げられています");
    if (status == "open")
        ctx.db.run("UPDATE trades SET status = 'closed', closed_at = ? WHERE id = ?", ctx.clock.nowIso(),
                   tradeId);
    ctx.ok(*trades::object(ctx.db, tradeId, ctx.accountId));
}

void favorites(Context &ctx)
{
    ctx.ok(trades::favorites(ctx.db, ctx.accountId));
}

// Starring twice keeps one star; taking away a star that is not there changes nothing.
void favorite(Context &ctx, bool starred)
{
    // The trade must exist even when a star is being removed, so an unknown id is an error while a
    // missing star is not.
    const auto tradeId = existingTrade(ctx);
    if (starred)
        ctx.db.run(
            "INSERT OR IGNORE INTO trade_favorites (account_id, trade_id, created_at) VALUES (?, ?, ?)",
            ctx.accountId, tradeId, ctx.clock.nowIso());
    else
        ctx.db.run("DELETE FROM trade_favorites WHERE account_id = ? AND trade_id = ?", ctx.accountId,
                   tradeId);
    ctx.ok(Json::object());
}

} // namespace

void addTradeRoutes(Router &router)
{
    // The two favourite routes share one function; their lambdas fix the flag, as a handler
    // receives nothing but the Context.
    router.add("GET", "/trades", Access::Account, search);
    router.add("POST", "/trades", Access::Account, create);
    router.add("GET", "/trades/favorites", Access::Account, favorites);
    router.add("PATCH", "/trades/{id}", Access::Account, update);
    router.add("POST", "/trades/{id}/favorite", Access::Account, [](Context &ctx) { favorite(ctx, true); });
    router.add("DELETE", "/trades/{id}/favorite", Access::Account,
               [](Context &ctx) { favorite(ctx, false); });
}

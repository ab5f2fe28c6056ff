/*
 * Redeems codes for the signed-in account and lists what it has redeemed. redeem runs its checks
 * and writes a gift_code_redemptions row inside one transaction; that row blocks a second use,
 * counts towards the code's cap and appears in history. It also records whether the item counted
 * as granted at that moment.
 */
#include "Areas.h"

#include "../Context.h"
#include "../GameServer.h"
#include "../GiftCodes.h"

// Gift codes: redeeming one and the account's redemption history. The item goes to the main
// game account; while there is none, or the game server cannot be reached, it waits.
namespace {

constexpr std::int64_t pageSize = 20;

// Checks in this order, so that a player who used a code hears so even after it ended:
// unknown, used by this account, not started, ended, no redemptions left.
void redeem(Context &ctx)
{
    const auto sent = field::requiredString(ctx.body(), "code", 256);
    // The limit of 256 applies to the text as sent, so blanks around a pasted code do not make it
    // too long before they are trimmed.
    const auto code = giftcodes::trimBlanks(sent);
    if (code.empty())
        throw ApiError::validation("code を指定してください");
    // One error serves a malformed code and an unknown one, so both get the same answer.
    const ApiError notFound(404, "gift_code_not_found", "ギフトコードが見つかりません");
    if (!giftcodes::isValidCode(code))
        throw notFound;

    Transaction tx(ctx.db);
    auto st = ctx.db.prepare("SELECT id, name, description, item, qty, starts_at, ends_at, max_redemptions"
                             " FROM gift_codes WHERE code = ? COLLATE NOCASE");
    st.bindAll(code);
    if (!st.step())
        throw notFound;
    const auto id = st.integer(0);
    const auto name = st.text(1);
    const auto description = st.optionalText(2);
    const auto item = st.text(3);
    const auto qty = st.integer(4);
    const auto startsAt = st.optionalText(5);
    const auto endsAt = st.optionalText(6);
    const auto cap = st.optionalInteger(7);

    // Read once, so the window checks and the stored times agree. The times are compared as text;
    // the start is part of the window and the end is not.
    const auto now = ctx.clock.nowIso();
    if (ctx.db.scalar("SELECT 1 FROM gift_code_redemptions WHERE gift_code_id = ? AND account_id = ?", id,
                      ctx.accountId))
        throw ApiError(409, "gift_code_already_used", "このギフトコードは引き換え済みです");
    if (startsAt && *startsAt > now)
        throw ApiError(409, "gift_code_not_started", "このギフトコードはまだ引き換え期間ではありません");
    if (endsAt && *endsAt <= now)
        throw ApiError(410, "gift_code_expired", "このギフトコードは引き換え期間が終了しています");
    // With a cap of 3, two earlier redemptions let this one through as the third, and three refuse
    // it. Without a cap the count is skipped.
    if (cap
        && ctx.db.scalar("SELECT count(*) FROM gift_code_redemptions WHERE gift_code_id = ?", id).value_or(0)
               >= *cap)
        throw ApiError(410, "gift_code_exhausted", "このギフトコードは引き換え上限に達しました");

    const auto mainUuid = [&]() -> std::optional<std::string> {
        auto link = ctx.db.prepare(
            "SELECT mc_uuid FROM minecraft_links WHERE account_id = ? AND account_type = 'main'");
        link.bindAll(ctx.accountId);
        if (!link.step())
            return std::nullopt;
        return link.text(0);
    }();
    // Both conditions are needed. If either fails, the redemption is still stored, with mc_granted
    // false and no uuid or time for the grant, so the code is used up while the item waits.
    const bool granted = mainUuid && gameserver::reachable(ctx.db);
    ctx.db.run("INSERT INTO gift_code_redemptions (gift_code_id, account_id, redeemed_at, mc_granted,"
               " granted_mc_uuid, granted_at) VALUES (?, ?, ?, ?, ?, ?)",
               id, ctx.accountId, now, granted, granted ? mainUuid : std::nullopt,
               granted ? std::optional<std::string>(now) : std::nullopt);
    tx.commit();

    Json descriptionValue = nullptr;
    if (description)
        descriptionValue = *description;
    ctx.ok({{"name", name},
            {"description", descriptionValue},
            {"qty", qty},
            {"granted", granted},
            {"item", item}});
}

// Newest first, 20 a page.
void history(Context &ctx)
{
    const auto page = ctx.pageQuery();
    // The id settles the order of redemptions with the same time, so rows do not change places
    // between pages.
    auto st =
        ctx.db.prepare("SELECT r.id, g.code, g.name, g.item, g.qty, r.mc_granted, r.redeemed_at"
                       " FROM gift_code_redemptions r JOIN gift_codes g ON g.id = r.gift_code_id"
                       " WHERE r.account_id = ? ORDER BY r.redeemed_at DESC, r.id DESC LIMIT ? OFFSET ?");
    // Asks for 21 rows to show 20: the extra one is not listed and only sets has_next. Page 2
    // skips 20 rows.
    st.bindAll(ctx.accountId, pageSize + 1, (page - 1) * pageSize);
    Json list = Json::array();
    bool hasNext = false;
    while (st.step()) {
        if (static_cast<std::int64_t>(list.size()) == pageSize) {
            hasNext = true;
            break;
        }
        list.push_back({{"id", st.integer(0)},
                        {"code", st.text(1)},
                        {"name", st.text(2)},
                        {"item", st.text(3)},
                        {"qty", st.integer(4)},
                        {"mc_granted", st.integer(5) != 0},
                        {"redeemed_at", st.text(6)}});
    }
    ctx.ok({{"history", list}, {"has_next", hasNext}});
}

} // namespace

void addGiftCodeRoutes(Router &router)
{
    router.add("POST", "/gift-codes/redeem", Access::Account, redeem);
    router.add("GET", "/gift-codes/history", Access::Account, history);
}

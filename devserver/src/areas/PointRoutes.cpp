#include "Areas.h"

#include "../Accounts.h"
#include "../Context.h"

// Point balances and histories, one per linked game account ("main" or "sub").
namespace {

constexpr std::int64_t pageSize = 20;

// The asked account type; it must have a linked game account.
std::string linkedTarget(Context &ctx)
{
    const auto target = ctx.query("target").value_or("");
    if (target != "main" && target != "sub")
        throw ApiError::validation("target は main か sub で指定してください");
    if (!ctx.db.scalar("SELECT 1 FROM minecraft_links WHERE account_id = ? AND account_type = ?",
                       ctx.accountId, target))
        throw ApiError(404, "target_not_linked", "マイクラアカウントが連携されていません");
    return target;
}

void balance(Context &ctx)
{
    const auto target = linkedTarget(ctx);
    ctx.ok({{"points", accounts::pointBalance(ctx.db, ctx.accountId, target)}});
}

// Newest first. `amount` is the size of the booking; `direction` gives its sign. Bookings
// stored without a kind count as received or sent by their sign, and bookings without a
// player on the other side (bonuses, grants) show their reason as the name.
void transactions(Context &ctx)
{
    const auto target = linkedTarget(ctx);
    const auto page = ctx.pageQuery();
    auto st = ctx.db.prepare("SELECT id, amount, reason, occurred_at, direction, peer_name, peer_uuid"
                             " FROM point_transactions WHERE account_id = ? AND target = ?"
                             " ORDER BY occurred_at DESC, id DESC LIMIT ? OFFSET ?");
    st.bindAll(ctx.accountId, target, pageSize + 1, (page - 1) * pageSize);
    Json list = Json::array();
    bool hasNext = false;
    while (st.step()) {
        if (static_cast<std::int64_t>(list.size()) == pageSize) {
            hasNext = true;
            break;
        }
        const auto amount = st.integer(1);
        const auto direction = st.optionalText(4).value_or(amount < 0 ? "sent" : "received");
        Json peerUuid = nullptr;
        if (const auto uuid = st.optionalText(6))
            peerUuid = *uuid;
        list.push_back({{"id", st.integer(0)},
                        {"direction", direction},
                        {"peer_name", st.optionalText(5).value_or(st.text(2))},
                        {"peer_uuid", peerUuid},
                        {"amount", amount < 0 ? -amount : amount},
                        {"reason", st.text(2)},
                        {"timestamp", st.text(3)}});
    }
    ctx.ok({{"transactions", list}, {"has_next", hasNext}});
}

} // namespace

void addPointRoutes(Router &router)
{
    router.add("GET", "/points/balance", Access::Account, balance);
    router.add("GET", "/points/transactions", Access::Account, transactions);
}

#include "Areas.h"

#include "../Accounts.h"
#include "../Context.h"

// The store: the account's coin balance and its membership.
namespace {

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
    const auto enabled = field::optionalBool(ctx.body(), "enabled");
    if (!enabled)
        throw ApiError::validation("enabled を指定してください");
    ctx.db.run("UPDATE subscriptions SET auto_renew = ? WHERE account_id = ? AND expires_at > ?", *enabled,
               ctx.accountId, ctx.clock.nowIso());
    if (ctx.db.changes() == 0)
        throw ApiError(409, "not_subscribed", "有料プランに加入していません");
    ctx.ok(accounts::subscription(ctx.db, ctx.accountId, ctx.clock));
}

} // namespace

void addStoreRoutes(Router &router)
{
    router.add("GET", "/store/coins", Access::Account, coins);
    router.add("GET", "/store/subscription", Access::Account, subscription);
    router.add("POST", "/store/subscription/auto-renew", Access::Account, setAutoRenew);
}

#include "Areas.h"

#include "../Context.h"

// The store: the account's coin balance.
namespace {

void coins(Context &ctx)
{
    ctx.ok(
        {{"balance", ctx.db.scalar("SELECT coins FROM accounts WHERE id = ?", ctx.accountId).value_or(0)}});
}

} // namespace

void addStoreRoutes(Router &router)
{
    router.add("GET", "/store/coins", Access::Account, coins);
}

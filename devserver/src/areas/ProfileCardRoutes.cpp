#include "Areas.h"

#include "../Accounts.h"
#include "../Context.h"

// Profile cards: the caller's own, and those of other players found by Minecraft name or by
// their linked Discord account.
namespace {

[[noreturn]] void notFound()
{
    throw ApiError(404, "player_not_found", "プレイヤーが見つかりません");
}

void ownCard(Context &ctx)
{
    ctx.ok(accounts::profileCard(ctx.db, ctx.accountId, ctx.services.settings.publicBaseUrl, false));
}

// Found by either of the player's game accounts: `mc_name` is the name asked for, which may
// be a sub account, and `main_mc_name` the account's main one. The name is one decoded path
// segment and is matched as GET /players/{name} does.
void cardByName(Context &ctx)
{
    const auto &name = ctx.param("name");
    const auto found = name.size() > 64 ? std::nullopt : accounts::findPlayer(ctx.db, name);
    if (!found)
        notFound();
    auto card = accounts::profileCard(ctx.db, found->accountId, ctx.services.settings.publicBaseUrl, true);
    card["mc_name"] = found->mcName;
    ctx.ok(card);
}

void cardByDiscord(Context &ctx)
{
    const auto &userId = ctx.param("discord_user_id");
    const auto accountId = userId.size() > 64 ? std::nullopt
                                              : ctx.db.scalar("SELECT account_id FROM discord_links"
                                                              " WHERE user_id = ?",
                                                              userId);
    if (!accountId)
        notFound();
    ctx.ok(accounts::profileCard(ctx.db, *accountId, ctx.services.settings.publicBaseUrl, true));
}

} // namespace

void addProfileCardRoutes(Router &router)
{
    router.add("GET", "/account/profile-card", Access::Account, ownCard);
    router.add("GET", "/players/{name}/profile-card", Access::Account, cardByName);
    router.add("GET", "/players/by-discord/{discord_user_id}/profile-card", Access::Account, cardByDiscord);
}

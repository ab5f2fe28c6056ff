#include "Areas.h"

#include "../Accounts.h"
#include "../Context.h"

// Look-up of linked players by their Minecraft name.
namespace {

// The name comes percent-decoded from its one path segment, so it may hold "/" or blanks;
// it is only ever a bound value.
void player(Context &ctx)
{
    const auto &name = ctx.param("name");
    const auto found = name.size() > 64 ? std::nullopt : accounts::findPlayer(ctx.db, name);
    if (!found)
        throw ApiError(404, "player_not_found", "プレイヤーが見つかりません");
    Json info = {{"mc_name", found->mcName},
                 {"mc_uuid", found->mcUuid},
                 {"account_type", found->accountType},
                 {"points", accounts::pointBalance(ctx.db, found->accountId, found->accountType)}};
    auto st = ctx.db.prepare("SELECT g.id, g.name FROM guild_members m JOIN guilds g ON g.id = m.guild_id"
                             " WHERE m.account_id = ?");
    st.bind(1, found->accountId);
    if (st.step())
        info["guild"] = {{"id", st.integer(0)}, {"name", st.text(1)}};
    ctx.ok(info);
}

} // namespace

void addPlayerRoutes(Router &router)
{
    router.add("GET", "/players/{name}", Access::Account, player);
}

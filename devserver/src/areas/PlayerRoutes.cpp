#include "Areas.h"

#include "../Accounts.h"
#include "../Context.h"

// Look-up of linked players by their Minecraft name.
namespace {

// The name comes percent-decoded from its one path segment, so it may hold "/" or blanks;
// it is only ever a bound value. Minecraft names are unique whatever their case, so the
// match ignores ASCII case; when several links differ only in case (a renamed player), the
// exact spelling wins, then the newest link.
void player(Context &ctx)
{
    const auto &name = ctx.param("name");
    if (name.size() > 64)
        throw ApiError(404, "player_not_found", "プレイヤーが見つかりません");
    auto st = ctx.db.prepare("SELECT m.account_id, m.account_type, m.mc_name, m.mc_uuid, g.id, g.name"
                             " FROM minecraft_links m"
                             " LEFT JOIN guild_members gm ON gm.account_id = m.account_id"
                             " LEFT JOIN guilds g ON g.id = gm.guild_id"
                             " WHERE m.mc_name = ? COLLATE NOCASE"
                             " ORDER BY m.mc_name = ? DESC, m.linked_at DESC LIMIT 1");
    st.bindAll(name, name);
    if (!st.step())
        throw ApiError(404, "player_not_found", "プレイヤーが見つかりません");
    const auto accountId = st.integer(0);
    const auto type = st.text(1);
    Json info = {{"mc_name", st.text(2)},
                 {"mc_uuid", st.text(3)},
                 {"account_type", type},
                 {"points", accounts::pointBalance(ctx.db, accountId, type)}};
    if (!st.isNull(4))
        info["guild"] = {{"id", st.integer(4)}, {"name", st.text(5)}};
    ctx.ok(info);
}

} // namespace

void addPlayerRoutes(Router &router)
{
    router.add("GET", "/players/{name}", Access::Account, player);
}

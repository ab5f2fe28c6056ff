/*
 * Answers two read-only questions from the database: the game server's current state and the
 * latest announcements of one channel. Missing or unreadable status data still yields a complete
 * reply, while an unknown channel is refused.
 */
#include "Areas.h"

#include "../Context.h"

namespace {

void status(Context &ctx)
{
    // The state is a single row with id 1; without it the server is reported as under maintenance
    // with nobody online.
    auto st = ctx.db.prepare("SELECT status, online_count, players FROM server_status WHERE id = 1");
    if (!st.step()) {
        ctx.ok({{"status", "maintenance"}, {"online_count", 0}, {"players", Json::array()}});
        return;
    }
    // With exceptions switched off, malformed JSON gives a discarded value, which is not an array
    // and so becomes an empty list.
    Json players = Json::parse(st.text(2), nullptr, false);
    if (!players.is_array())
        players = Json::array();
    ctx.ok({{"status", st.text(0)}, {"online_count", st.integer(1)}, {"players", players}});
}

void announcements(Context &ctx)
{
    // A missing channel becomes an empty string and fails the check below like any unknown name.
    const auto channel = ctx.query("channel").value_or("");
    if (channel != "admin" && channel != "shop" && channel != "event")
        throw ApiError::validation("channel は admin, shop, event のいずれかです");
    Json list = Json::array();
    auto st = ctx.db.prepare("SELECT id, channel, title, content, published_at FROM announcements"
                             " WHERE channel = ? ORDER BY published_at DESC, id DESC LIMIT 50");
    st.bind(1, channel);
    while (st.step()) {
        list.push_back({{"id", st.integer(0)},
                        {"channel", st.text(1)},
                        {"title", st.text(2)},
                        {"content", st.text(3)},
                        {"published_at", st.text(4)}});
    }
    ctx.ok({{"announcements", list}});
}

} // namespace

void addServerInfoRoutes(Router &router)
{
    router.add("GET", "/server/status", Access::Account, status);
    router.add("GET", "/announcements", Access::Account, announcements);
}

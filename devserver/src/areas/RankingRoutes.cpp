#include "Areas.h"

#include "../Context.h"
#include "../GuildIcons.h"

#include <functional>

// The four leaderboards: public guilds by guild score, game accounts by points, players by
// text-chat and by voice-chat activity.
//
// Equal values share a place and the next place skips (1, 2, 2, 4). Within a tie, rows come
// by name (Latin letters in either case alike), then by guild id or Minecraft UUID, so that
// every request and every page sees the same order.
namespace {

constexpr std::int64_t pageSize = 50;

// Runs a ranking query: `args` bind its first parameters, the last two are LIMIT and OFFSET,
// asking one row more than a page to learn whether another page follows.
template<typename... Args>
void answerPage(Context &ctx, const char *sql, const std::function<Json(const Statement &)> &row,
                const Args &...args)
{
    const auto page = ctx.pageQuery();
    auto st = ctx.db.prepare(sql);
    st.bindAll(args..., pageSize + 1, (page - 1) * pageSize);
    Json list = Json::array();
    bool hasNext = false;
    while (st.step()) {
        if (static_cast<std::int64_t>(list.size()) == pageSize) {
            hasNext = true;
            break;
        }
        list.push_back(row(st));
    }
    ctx.ok({{"rankings", list}, {"has_next", hasNext}});
}

// Public guilds that have been scored; guilds without scores are not ranked yet.
void guildRanking(Context &ctx)
{
    const auto &base = ctx.services.settings.publicBaseUrl;
    answerPage(ctx,
               "SELECT rank() OVER (ORDER BY s.total DESC), g.id, g.name, g.icon_file, s.total, s.size,"
               " s.safety, s.activity, s.history, s.economy"
               " FROM guilds g JOIN guild_scores s ON s.guild_id = g.id WHERE g.visibility = 'public'"
               " ORDER BY s.total DESC, g.name COLLATE NOCASE, g.id LIMIT ? OFFSET ?",
               [&](const Statement &st) {
                   const auto icon = st.optionalText(3);
                   return Json{{"rank", st.integer(0)},
                               {"guild_id", st.integer(1)},
                               {"name", st.text(2)},
                               {"icon_url", icon ? Json(guildicons::url(base, *icon)) : Json(nullptr)},
                               {"score", st.real(4)},
                               {"scores",
                                {{"size", st.real(5)},
                                 {"safety", st.real(6)},
                                 {"activity", st.real(7)},
                                 {"history", st.real(8)},
                                 {"economy", st.real(9)}}}};
               });
}

// Every linked game account by its own balance (a player's main and sub accounts are ranked
// apart); balances of 0 or below are not listed.
void pointRanking(Context &ctx)
{
    answerPage(ctx,
               "SELECT rank() OVER (ORDER BY b.points DESC), b.mc_name, b.mc_uuid, b.points FROM ("
               "   SELECT l.mc_name, l.mc_uuid, (SELECT coalesce(sum(p.amount), 0) FROM point_transactions p"
               "     WHERE p.account_id = l.account_id AND p.target = l.account_type) AS points"
               "   FROM minecraft_links l) b"
               " WHERE b.points > 0 ORDER BY b.points DESC, b.mc_name COLLATE NOCASE, b.mc_uuid"
               " LIMIT ? OFFSET ?",
               [](const Statement &st) {
                   return Json{{"rank", st.integer(0)},
                               {"mc_name", st.text(1)},
                               {"mc_uuid", st.text(2)},
                               {"points", st.integer(3)}};
               });
}

// Chat activity belongs to the community account; the player goes by the main game account,
// else the sub one. Accounts without a game account, and scores of 0, are not listed.
void activityRanking(Context &ctx, const char *kind)
{
    answerPage(
        ctx,
        "SELECT rank() OVER (ORDER BY s.score DESC), s.name, s.uuid, s.score FROM ("
        "   SELECT coalesce(main.mc_name, sub.mc_name) AS name, coalesce(main.mc_uuid, sub.mc_uuid) AS uuid,"
        "     CASE ? WHEN 'voice' THEN a.voice_chat ELSE a.text_chat END AS score"
        "   FROM activity_scores a"
        "   LEFT JOIN minecraft_links main ON main.account_id = a.account_id AND main.account_type = 'main'"
        "   LEFT JOIN minecraft_links sub ON sub.account_id = a.account_id AND sub.account_type = 'sub') s"
        " WHERE s.score > 0 AND s.name IS NOT NULL ORDER BY s.score DESC, s.name COLLATE NOCASE, s.uuid"
        " LIMIT ? OFFSET ?",
        [](const Statement &st) {
            return Json{{"rank", st.integer(0)},
                        {"mc_name", st.text(1)},
                        {"mc_uuid", st.text(2)},
                        {"score", st.integer(3)}};
        },
        kind);
}

} // namespace

void addRankingRoutes(Router &router)
{
    router.add("GET", "/rankings/guild", Access::Account, guildRanking);
    router.add("GET", "/rankings/point", Access::Account, pointRanking);
    router.add("GET", "/rankings/tc", Access::Account, [](Context &ctx) { activityRanking(ctx, "text"); });
    router.add("GET", "/rankings/vc", Access::Account, [](Context &ctx) { activityRanking(ctx, "voice"); });
}

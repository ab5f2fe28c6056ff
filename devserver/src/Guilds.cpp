/*
 * Turns guild rows into the JSON that clients read. One select and one row reader serve both the
 * single lookup and the search, so a guild has the same basic keys in both. The column numbers in
 * the reader, and the board read outside it, depend on the select's order. The single lookup can
 * add the member list and, for a viewer who belongs to the guild, the board and role.
 */
#include "Guilds.h"

#include "Database.h"
#include "GuildIcons.h"

#include <set>

namespace guilds {

namespace {

// Columns read by guildRow(), in that order.
constexpr const char *guildSelect = "SELECT g.id, g.name, g.detail, g.icon_file, g.visibility, g.formed_at,"
                                    " (SELECT count(*) FROM guild_members c WHERE c.guild_id = g.id),"
                                    " s.total, s.size, s.safety, s.activity, s.history, s.economy, g.board"
                                    " FROM guilds g LEFT JOIN guild_scores s ON s.guild_id = g.id";

Json optionalText(const Statement &st, int column)
{
    if (const auto text = st.optionalText(column))
        return *text;
    return nullptr;
}

Json guildRow(const Statement &st, const std::string &publicBaseUrl)
{
    // The cap follows visibility: a private guild reports 10, a public one 0, which stands for no
    // cap.
    const auto visibility = st.text(4);
    Json guild = {{"id", st.integer(0)},
                  {"name", st.text(1)},
                  {"detail", optionalText(st, 2)},
                  {"icon_url", nullptr},
                  {"visibility", visibility},
                  {"max_members", visibility == "private" ? privateMemberCap : 0},
                  {"member_count", st.integer(6)},
                  {"formed_at", st.text(5)},
                  {"scores", nullptr}};
    if (const auto icon = st.optionalText(3))
        guild["icon_url"] = guildicons::url(publicBaseUrl, *icon);
    // total is NOT NULL in guild_scores, so a NULL here means the LEFT JOIN found no score row.
    // All six scores are then missing together and the key stays null.
    if (!st.isNull(7)) {
        guild["scores"] = {{"total", st.real(7)},     {"size", st.real(8)},     {"safety", st.real(9)},
                           {"activity", st.real(10)}, {"history", st.real(11)}, {"economy", st.real(12)}};
    }
    return guild;
}

} // namespace

// guild_members.account_id is UNIQUE, so an account has at most one row and a single step is
// enough.
std::optional<Membership> membershipOf(Database &db, std::int64_t accountId)
{
    auto st = db.prepare("SELECT guild_id, role FROM guild_members WHERE account_id = ?");
    st.bind(1, accountId);
    if (!st.step())
        return std::nullopt;
    return Membership{st.integer(0), st.text(1)};
}

std::optional<std::string> roleIn(Database &db, std::int64_t guildId, std::int64_t accountId)
{
    auto st = db.prepare("SELECT role FROM guild_members WHERE guild_id = ? AND account_id = ?");
    st.bindAll(guildId, accountId);
    if (!st.step())
        return std::nullopt;
    return st.text(0);
}

// Each link join matches at most one row, because account_id and account_type form the primary key
// of minecraft_links, so no member is listed twice. A member without a link stays in the list with
// a null name and uuid.
Json members(Database &db, std::int64_t guildId)
{
    // The main game account names the member; a member with only a sub account goes by that.
    auto st = db.prepare(
        "SELECT m.account_id, coalesce(main.mc_name, sub.mc_name), coalesce(main.mc_uuid, sub.mc_uuid),"
        " m.role, m.joined_at FROM guild_members m"
        " LEFT JOIN minecraft_links main ON main.account_id = m.account_id AND main.account_type = 'main'"
        " LEFT JOIN minecraft_links sub ON sub.account_id = m.account_id AND sub.account_type = 'sub'"
        " WHERE m.guild_id = ?"
        " ORDER BY CASE m.role WHEN 'master' THEN 0 WHEN 'officer' THEN 1 ELSE 2 END, m.joined_at,"
        " m.account_id");
    st.bind(1, guildId);
    Json list = Json::array();
    while (st.step()) {
        list.push_back({{"account_id", st.integer(0)},
                        {"mc_name", optionalText(st, 1)},
                        {"mc_uuid", optionalText(st, 2)},
                        {"role", st.text(3)},
                        {"joined_at", st.text(4)}});
    }
    return list;
}

std::optional<Json> object(Database &db, std::int64_t guildId, const std::string &publicBaseUrl,
                           std::optional<std::int64_t> viewer, bool withMembers)
{
    auto st = db.prepare(std::string(guildSelect) + " WHERE g.id = ?");
    st.bind(1, guildId);
    if (!st.step())
        return std::nullopt;
    // The statement stays on this row after the call, so column 13 can still be read below;
    // roleIn() runs a statement of its own.
    Json guild = guildRow(st, publicBaseUrl);
    if (!withMembers)
        return guild;
    // The board is the members' own notice: outsiders do not see it, not even as empty.
    if (viewer) {
        if (const auto role = roleIn(db, guildId, *viewer)) {
            guild["board"] = optionalText(st, 13);
            guild["role"] = *role;
        }
    }
    guild["members"] = members(db, guildId);
    return guild;
}

Json search(Database &db, const std::string &query, std::int64_t page, std::int64_t pageSize,
            const std::string &publicBaseUrl)
{
    // An empty query matches every public guild. instr() takes % and _ literally, unlike LIKE.
    // `s.total IS NULL` sorts as 0 or 1, which puts guilds without scores last.
    auto st = db.prepare(std::string(guildSelect)
                         + " WHERE g.visibility = 'public' AND (? = '' OR instr(lower(g.name), lower(?)) > 0)"
                           " ORDER BY s.total IS NULL, s.total DESC, g.id LIMIT ? OFFSET ?");
    // Pages count from 1. One row beyond the page is asked for: page 3 of 20 binds LIMIT 21 and
    // OFFSET 40, and a 21st row only sets has_next.
    st.bindAll(query, query, pageSize + 1, (page - 1) * pageSize);
    Json list = Json::array();
    bool hasNext = false;
    while (st.step()) {
        if (static_cast<std::int64_t>(list.size()) == pageSize) {
            hasNext = true;
            break;
        }
        list.push_back(guildRow(st, publicBaseUrl));
    }
    return {{"guilds", list}, {"has_next", hasNext}};
}

// A file that is stored but not yet named by a row counts as unused, so this must not run between
// storing an icon and writing its guild.
void pruneIcons(Database &db, const std::filesystem::path &iconDir)
{
    std::set<std::string> used;
    auto st = db.prepare("SELECT icon_file FROM guilds WHERE icon_file IS NOT NULL");
    while (st.step())
        used.insert(st.text(0));
    guildicons::removeAllBut(iconDir, used);
}

} // namespace guilds

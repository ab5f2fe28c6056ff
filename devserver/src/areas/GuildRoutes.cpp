/*
 * Runs the life of a guild for signed-in accounts, from founding to disbanding. A handler
 * typically finds the guild from the path with existingGuild, checks the caller with requireRole,
 * validates the input, writes, and answers with the guild or its members as they now stand.
 * guild_members holds the roles that decide who may do what; create and joinByCode refuse an
 * account that already has a membership. Icon files lie outside the database, so they are stored
 * before a commit and old ones removed after it.
 */
#include "Areas.h"

#include "../Accounts.h"
#include "../Context.h"
#include "../GuildIcons.h"
#include "../Guilds.h"
#include "../Text.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>

// Guilds: founding, editing, the member board, invite codes, joining, roles and leaving,
// and the public list. Icons are served from here too.
namespace {

constexpr size_t maxNameChars = 32;
constexpr size_t maxDetailChars = 500;
constexpr size_t maxBoardChars = 2000;
constexpr size_t maxQueryChars = 64;
constexpr std::int64_t listPageSize = 50;
// Bounds the page number so that the row offset stays small: a million pages of 50 rows are
// 50000000 rows.
constexpr std::int64_t maxPage = 1000000;
constexpr size_t inviteCodeLength = 8;
// No 0/O or 1/I: codes are read aloud and typed by hand.
const std::string inviteAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

const std::string &baseUrl(Context &ctx)
{
    return ctx.services.settings.publicBaseUrl;
}

// The emptiness check runs on the cleaned text, so a name of which nothing is left after cleaning
// is refused as well.
std::string checkedName(const std::string &raw)
{
    auto name = text::checked(raw, "ギルド名", maxNameChars, false);
    if (name.empty())
        throw ApiError::validation("ギルド名を入力してください");
    return name;
}

// Turns an empty description into nullopt, so that having none is stored in one way. Unlike an
// empty name, it is not an error.
std::optional<std::string> checkedDetail(const std::string &raw)
{
    auto detail = text::checked(raw, "ギルドの説明", maxDetailChars, true);
    if (detail.empty())
        return std::nullopt;
    return detail;
}

// The icon part's picture type; only real PNG, JPEG or WebP pictures up to 5 MB.
std::string checkedIcon(const std::string &bytes)
{
    if (bytes.size() > guildicons::maxBytes)
        throw ApiError::validation("アイコン画像は5MBまでです");
    // The type is found from the bytes themselves; a file name or a type claimed by the client
    // plays no part.
    const auto type = guildicons::imageType(bytes);
    if (!type)
        throw ApiError::validation("アイコン画像は PNG、JPEG、WebP のいずれかにしてください");
    return *type;
}

void requireForm(Context &ctx)
{
    if (!ctx.isForm())
        throw ApiError::validation("multipart/form-data で送ってください");
}

// NOCASE makes "Wolves" and "wolves" the same name; it folds ASCII letters only. edit passes the
// guild's own id, so a guild can keep its name or change its case, while create passes 0 to leave
// no guild out.
bool nameTaken(Context &ctx, const std::string &name, std::int64_t exceptGuild)
{
    return ctx.db.scalar("SELECT 1 FROM guilds WHERE name = ? COLLATE NOCASE AND id != ?", name, exceptGuild)
        .has_value();
}

// Reads {id} from the path and makes sure that the guild exists, so that an unknown one is a 404
// before roles are looked at.
std::int64_t existingGuild(Context &ctx)
{
    const auto id = ctx.idParam("id");
    if (!ctx.db.scalar("SELECT 1 FROM guilds WHERE id = ?", id))
        throw ApiError::notFound("ギルドが見つかりません");
    return id;
}

// The caller's role in the guild, which must be one of `allowed`.
std::string requireRole(Context &ctx, std::int64_t guildId, std::initializer_list<const char *> allowed)
{
    // The role is empty for an account outside the guild, which gets a different message from a
    // member whose role is not enough. Both are refused as forbidden.
    const auto role = guilds::roleIn(ctx.db, guildId, ctx.accountId);
    if (role && std::find(allowed.begin(), allowed.end(), *role) != allowed.end())
        return *role;
    throw ApiError::forbidden(role ? "この操作をする権限がありません" : "このギルドのメンバーではありません");
}

// Passes the caller's account along, so the object is built for this viewer. A guild that is gone
// gives a 404.
Json guildFor(Context &ctx, std::int64_t guildId)
{
    auto guild = guilds::object(ctx.db, guildId, baseUrl(ctx), ctx.accountId);
    if (!guild)
        throw ApiError::notFound("ギルドが見つかりません");
    return *guild;
}

// Having no guild is a normal answer here, a null guild, and not a 404.
void mine(Context &ctx)
{
    const auto membership = guilds::membershipOf(ctx.db, ctx.accountId);
    ctx.ok({{"guild", membership ? guildFor(ctx, membership->guildId) : Json(nullptr)}});
}

void show(Context &ctx)
{
    ctx.ok(guildFor(ctx, ctx.idParam("id")));
}

std::int64_t pageNumber(Context &ctx)
{
    const auto text = ctx.query("page").value_or("1");
    // Seven digits are enough for the largest page, 1000000, and keep stoll well inside its range,
    // so it cannot throw. "9999999" passes this test and is refused by the next one; signs and
    // blanks fail here.
    if (text.empty() || text.size() > 7 || text.find_first_not_of("0123456789") != std::string::npos)
        throw ApiError::validation("page は1以上の整数で指定してください");
    const auto page = std::stoll(text);
    if (page < 1 || page > maxPage)
        throw ApiError::validation("page は1以上の整数で指定してください");
    return page;
}

// Public guilds only; the query is a bound value, matched as a plain substring.
void list(Context &ctx)
{
    const auto query = text::trimmed(ctx.query("q").value_or(""));
    // The length is counted in code points, so 64 Japanese characters fit although they take more
    // bytes. Text for which no length can be given is refused too.
    const auto length = text::codePoints(query);
    if (!length || *length > maxQueryChars)
        throw ApiError::validation("検索語は" + std::to_string(maxQueryChars) + "文字までです");
    ctx.ok(guilds::search(ctx.db, query, pageNumber(ctx), listPageSize, baseUrl(ctx)));
}

void members(Context &ctx)
{
    ctx.ok({{"members", guilds::members(ctx.db, existingGuild(ctx))}});
}

// The form is checked in full before the transaction starts, so a bad name or picture costs no
// file and no write. A missing name part is treated like an empty one and refused.
void create(Context &ctx)
{
    requireForm(ctx);
    const auto *namePart = ctx.formPart("name");
    const auto name = checkedName(namePart ? *namePart : std::string());
    const auto *detailPart = ctx.formPart("detail");
    const auto detail = detailPart ? checkedDetail(*detailPart) : std::nullopt;
    const auto *icon = ctx.formPart("icon");
    const auto iconType = icon ? std::optional(checkedIcon(*icon)) : std::nullopt;

    Transaction tx(ctx.db);
    // Membership and name are checked inside the transaction that inserts the rows, and before the
    // icon is stored, so a conflict leaves no new file on disk.
    if (guilds::membershipOf(ctx.db, ctx.accountId))
        throw ApiError(409, "already_in_guild", "すでにギルドに所属しています");
    if (nameTaken(ctx, name, 0))
        throw ApiError(409, "guild_name_taken", "このギルド名はすでに使われています");
    std::optional<std::string> iconFile;
    if (icon)
        iconFile = guildicons::store(ctx.services.guildIconDir, *icon, *iconType);
    // Watches over the file just written until the rows naming it are committed. keep() is reached
    // only after the commit; a throw in between ends `pending` without it.
    guildicons::Pending pending(ctx.services.guildIconDir, iconFile.value_or(""));
    const auto now = ctx.clock.nowIso();
    ctx.db.run(
        "INSERT INTO guilds (name, detail, icon_file, visibility, formed_at) VALUES (?, ?, ?, 'private', ?)",
        name, detail, iconFile, now);
    const auto guildId = ctx.db.lastInsertId();
    // The founder becomes master in the same transaction, so a new guild is not committed without
    // one.
    ctx.db.run("INSERT INTO guild_members (guild_id, account_id, role, joined_at) VALUES (?, ?, 'master', ?)",
               guildId, ctx.accountId, now);
    tx.commit();
    pending.keep();
    ctx.ok(guildFor(ctx, guildId));
}

// The master may change everything; officers only the detail. An officer's form that
// repeats the current name unchanged is no change of name.
void edit(Context &ctx)
{
    requireForm(ctx);
    const auto guildId = existingGuild(ctx);
    const auto role = requireRole(ctx, guildId, {"master", "officer"});
    // A part that is missing leaves its column as it is. A detail that is present but empty clears
    // the description, while an empty name is an error.
    const auto *namePart = ctx.formPart("name");
    const auto *detailPart = ctx.formPart("detail");
    const auto *icon = ctx.formPart("icon");

    std::string currentName;
    std::optional<std::string> oldIcon;
    {
        // The block ends the statement before the transaction begins. The old icon's name has to
        // be read now, because the update below overwrites it.
        auto st = ctx.db.prepare("SELECT name, icon_file FROM guilds WHERE id = ?");
        st.bind(1, guildId);
        st.step();
        currentName = st.text(0);
        oldIcon = st.optionalText(1);
    }
    const auto name = namePart ? std::optional(checkedName(*namePart)) : std::nullopt;
    // The cleaned name is compared, so an officer's form may repeat the name with differences that
    // the cleaning removes. A sent icon is refused for officers without a comparison.
    if (role != "master" && ((name && *name != currentName) || icon))
        throw ApiError::forbidden("ギルド名とアイコンを変えられるのはギルドマスターだけです");
    const auto detail = detailPart ? checkedDetail(*detailPart) : std::nullopt;
    const auto iconType = icon ? std::optional(checkedIcon(*icon)) : std::nullopt;

    Transaction tx(ctx.db);
    if (name && nameTaken(ctx, *name, guildId))
        throw ApiError(409, "guild_name_taken", "このギルド名はすでに使われています");
    std::optional<std::string> iconFile;
    if (icon)
        iconFile = guildicons::store(ctx.services.guildIconDir, *icon, *iconType);
    guildicons::Pending pending(ctx.services.guildIconDir, iconFile.value_or(""));
    if (name)
        ctx.db.run("UPDATE guilds SET name = ? WHERE id = ?", *name, guildId);
    // Tests the part and not `detail`: an empty description is nullopt here and still has to be
    // written to clear the column.
    if (detailPart)
        ctx.db.run("UPDATE guilds SET detail = ? WHERE id = ?", detail, guildId);
    if (iconFile)
        ctx.db.run("UPDATE guilds SET icon_file = ? WHERE id = ?", *iconFile, guildId);
    tx.commit();
    pending.keep();
    // The old file goes only after the commit. If the update failed earlier, the guild would still
    // name it.
    if (iconFile && oldIcon)
        guildicons::remove(ctx.services.guildIconDir, *oldIcon);
    ctx.ok(guildFor(ctx, guildId));
}

void setBoard(Context &ctx)
{
    const auto guildId = existingGuild(ctx);
    requireRole(ctx, guildId, {"master", "officer"});
    const Json &body = ctx.body();
    const auto it = body.find("board");
    // The key must be present: null or empty text clears the board, but a body without it is an
    // error and not a request to clear.
    if (it == body.end() || !(it->is_string() || it->is_null()))
        throw ApiError::validation("board は文字列で指定してください");
    std::optional<std::string> board;
    if (it->is_string()) {
        auto cleaned = text::checked(it->get<std::string>(), "掲示板", maxBoardChars, true);
        if (!cleaned.empty())
            board = std::move(cleaned);
    }
    ctx.db.run("UPDATE guilds SET board = ? WHERE id = ?", board, guildId);
    ctx.ok(Json::object());
}

// Expects the columns code, created_at, expires_at, revoked_at in that order. An invite is active
// if it was not revoked and its expiry is still ahead; at the very second of expiry it is over. An
// expiry that cannot be read becomes 0 and so counts as past.
Json invite(const Statement &st, std::int64_t now)
{
    const auto expires = st.optionalText(2);
    const bool active = st.isNull(3) && (!expires || Clock::fromIso(*expires).value_or(0) > now);
    return {{"code", st.text(0)},
            {"active", active},
            {"created_at", st.text(1)},
            {"expires_at", expires ? Json(*expires) : Json(nullptr)}};
}

void listInvites(Context &ctx)
{
    const auto guildId = existingGuild(ctx);
    requireRole(ctx, guildId, {"master", "officer"});
    auto st = ctx.db.prepare("SELECT code, created_at, expires_at, revoked_at FROM guild_invites"
                             " WHERE guild_id = ? ORDER BY created_at DESC, rowid DESC");
    st.bind(1, guildId);
    Json list = Json::array();
    // Taken once, so the whole list is judged against the same moment. The rowid in the query
    // orders invites made in the same second.
    const auto now = ctx.clock.now();
    while (st.step())
        list.push_back(invite(st, now));
    ctx.ok({{"invites", list}});
}

void createInvite(Context &ctx)
{
    const auto guildId = existingGuild(ctx);
    requireRole(ctx, guildId, {"master", "officer"});
    const auto expiresText = field::optionalString(ctx.optionalBody(), "expires_at", 64);
    std::optional<std::string> expires;
    // Without expires_at the invite has no end. A sent time must lie ahead of the clock, as the
    // invite would otherwise be over when it is made.
    if (expiresText) {
        const auto at = Clock::fromClientTime(*expiresText);
        if (!at)
            throw ApiError::validation("expires_at は ISO 8601 の日時で指定してください");
        if (*at <= ctx.clock.now())
            throw ApiError::validation("有効期限は未来の日時にしてください");
        expires = Clock::toIso(*at);
    }
    std::string code;
    // Draws again until the code is unused in any guild, since joinByCode finds an invite by its
    // code alone. With 32 characters and 8 places there are about 1.1 million million codes, so a
    // second round is rare.
    do
        code = randomToken(inviteCodeLength, inviteAlphabet);
    while (ctx.db.scalar("SELECT 1 FROM guild_invites WHERE code = ?", code));
    const auto now = ctx.clock.nowIso();
    ctx.db.run("INSERT INTO guild_invites (code, guild_id, created_by, created_at, expires_at) VALUES (?, ?, "
               "?, ?, ?)",
               code, guildId, ctx.accountId, now, expires);
    ctx.ok({{"code", code},
            {"active", true},
            {"created_at", now},
            {"expires_at", expires ? Json(*expires) : Json(nullptr)}});
}

// The code is one decoded path segment and only ever a bound value.
void revokeInvite(Context &ctx)
{
    const auto guildId = existingGuild(ctx);
    requireRole(ctx, guildId, {"master", "officer"});
    const auto &code = ctx.param("code");
    // Checked apart from the update, which also matches no row for an invite revoked earlier.
    // Revoking twice therefore succeeds and keeps the first revoked_at; a code of another guild is
    // a 404.
    if (!ctx.db.scalar("SELECT 1 FROM guild_invites WHERE guild_id = ? AND code = ?", guildId, code))
        throw ApiError::notFound("招待コードが見つかりません");
    ctx.db.run(
        "UPDATE guild_invites SET revoked_at = ? WHERE guild_id = ? AND code = ? AND revoked_at IS NULL",
        ctx.clock.nowIso(), guildId, code);
    ctx.ok(Json::object());
}

// Codes are made of capitals and digits, so raising the case lets one typed in small letters, with
// blanks around it, still match: " abcd2345 " becomes "ABCD2345".
std::string normalizedCode(std::string code)
{
    code = text::trimmed(std::move(code));
    std::transform(code.begin(), code.end(), code.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return code;
}

// Joining needs an invite code, for public guilds too.
void joinByCode(Context &ctx)
{
    const auto code = normalizedCode(field::requiredString(ctx.body(), "code"));
    Transaction tx(ctx.db);
    std::optional<std::int64_t> guildId;
    {
        auto st = ctx.db.prepare("SELECT guild_id, expires_at, revoked_at FROM guild_invites WHERE code = ?");
        st.bind(1, code);
        // Unknown and revoked codes share one answer. An expired code keeps the same error code
        // but gets its own text, asking for a new one.
        if (!st.step() || !st.isNull(2))
            throw ApiError(404, "invalid_invite_code", "招待コードが無効です。コードを確かめてください");
        const auto expires = st.optionalText(1);
        if (expires && Clock::fromIso(*expires).value_or(0) <= ctx.clock.now())
            throw ApiError(404, "invalid_invite_code",
                           "この招待コードは有効期限が切れています。新しいコードをもらってください");
        guildId = st.integer(0);
    }
    if (guilds::membershipOf(ctx.db, ctx.accountId))
        throw ApiError(409, "already_in_guild", "すでにギルドに所属しています");
    const bool isPrivate =
        ctx.db.scalar("SELECT 1 FROM guilds WHERE id = ? AND visibility = 'private'", *guildId).has_value();
    // Counted inside the transaction that adds the member. The comparison is "at least" because
    // this account is not in the count yet: with the cap already reached, one more would exceed
    // it. A public guild skips the limit.
    const auto count =
        ctx.db.scalar("SELECT count(*) FROM guild_members WHERE guild_id = ?", *guildId).value_or(0);
    if (isPrivate && count >= guilds::privateMemberCap)
        throw ApiError(409, "guild_full", "ギルドの人数が上限に達しています");
    ctx.db.run("INSERT INTO guild_members (guild_id, account_id, role, joined_at) VALUES (?, ?, 'member', ?)",
               *guildId, ctx.accountId, ctx.clock.nowIso());
    tx.commit();
    ctx.ok({{"guild", guildFor(ctx, *guildId)}});
}

// The role of the account being acted on. A non-member gives a 404 here, where requireRole, which
// looks at the caller, answers with forbidden.
std::string targetRole(Context &ctx, std::int64_t guildId, std::int64_t accountId)
{
    const auto role = guilds::roleIn(ctx.db, guildId, accountId);
    if (!role)
        throw ApiError::notFound("このギルドのメンバーではありません");
    return *role;
}

// The master removes officers and members, officers only members. Banned accounts stay
// until the moderators have dealt with them.
void kick(Context &ctx)
{
    const auto guildId = existingGuild(ctx);
    const auto role = requireRole(ctx, guildId, {"master", "officer"});
    const auto target = ctx.idParam("account_id");
    const auto theirs = targetRole(ctx, guildId, target);
    // This also stops a master from removing themselves. An officer cannot do so either, as their
    // own role is not "member"; they use leave.
    if (theirs == "master")
        throw ApiError::forbidden("ギルドマスターは追放できません");
    if (role == "officer" && theirs != "member")
        throw ApiError::forbidden("オフィサーが追放できるのはメンバーだけです");
    if (accounts::isBanned(ctx.db, target))
        throw ApiError(409, "member_banned", "利用停止中のメンバーは追放できません");
    ctx.db.run("DELETE FROM guild_members WHERE guild_id = ? AND account_id = ?", guildId, target);
    ctx.ok(Json::object());
}

// Only the master hands out roles; giving "master" away makes the old master an officer.
void setRole(Context &ctx)
{
    const auto guildId = existingGuild(ctx);
    requireRole(ctx, guildId, {"master"});
    const auto role = field::oneOf(ctx.body(), "role", {"master", "officer", "member"});
    const auto target = ctx.idParam("account_id");
    // Called for its check alone: a target outside the guild ends in a 404 before anything is
    // written.
    targetRole(ctx, guildId, target);
    Transaction tx(ctx.db);
    // A master cannot step down directly, since that would leave the guild without one. Asking for
    // "master" on oneself changes nothing and returns the member list.
    if (target == ctx.accountId) {
        if (role != "master")
            throw ApiError::forbidden("マスターの役職は、ほかのメンバーに譲ると変わります");
    } else if (role == "master") {
        // The handover is two updates in one transaction, so the guild is not committed with no
        // master or with two.
        ctx.db.run("UPDATE guild_members SET role = 'officer' WHERE guild_id = ? AND account_id = ?", guildId,
                   ctx.accountId);
        ctx.db.run("UPDATE guild_members SET role = 'master' WHERE guild_id = ? AND account_id = ?", guildId,
                   target);
    } else {
        ctx.db.run("UPDATE guild_members SET role = ? WHERE guild_id = ? AND account_id = ?", role, guildId,
                   target);
    }
    tx.commit();
    ctx.ok({{"members", guilds::members(ctx.db, guildId)}});
}

void leave(Context &ctx)
{
    const auto guildId = existingGuild(ctx);
    const auto role = targetRole(ctx, guildId, ctx.accountId);
    // The guild keeps its master this way: the role has to be handed over through setRole first,
    // or the guild disbanded.
    if (role == "master")
        throw ApiError(409, "master_cannot_leave",
                       "ギルドマスターは脱退できません。マスターを譲るか、ギルドを解散してください");
    ctx.db.run("DELETE FROM guild_members WHERE guild_id = ? AND account_id = ?", guildId, ctx.accountId);
    ctx.ok(Json::object());
}

// Memberships, invites and scores go with the guild (foreign keys); the board is part of it.
void disband(Context &ctx)
{
    const auto guildId = existingGuild(ctx);
    requireRole(ctx, guildId, {"master"});
    // The file name has to be read before the delete, because it is stored in the row that goes.
    const auto icon = [&]() -> std::optional<std::string> {
        auto st = ctx.db.prepare("SELECT icon_file FROM guilds WHERE id = ?");
        st.bind(1, guildId);
        return st.step() ? st.optionalText(0) : std::nullopt;
    }();
    Transaction tx(ctx.db);
    ctx.db.run("DELETE FROM guilds WHERE id = ?", guildId);
    tx.commit();
    // Removed after the commit, so a failed delete does not leave a guild that names a missing
    // picture.
    if (icon)
        guildicons::remove(ctx.services.guildIconDir, *icon);
    ctx.ok(Json::object());
}

// Public like the head pictures: the app shows them in image views that send no token. Only
// icons a guild names are served.
void icon(Context &ctx)
{
    const auto &name = ctx.param("file");
    // The name's form is tested first, so a path segment that is no stored icon name reaches
    // neither the query nor the disk. Replaced icons stop being served, because no guild names
    // them then.
    if (!guildicons::isStoredName(name) || !ctx.db.scalar("SELECT 1 FROM guilds WHERE icon_file = ?", name))
        throw ApiError::notFound("画像が見つかりません");
    guildicons::respond(ctx, ctx.services.guildIconDir, name);
}

} // namespace

// Guild routes need an account; what a role may do is decided in the handlers. The icon route
// alone is public. "/guilds/mine" is added ahead of "/guilds/{id}", whose pattern would fit the
// same path.
void addGuildRoutes(Router &router)
{
    router.add("GET", "/guilds/mine", Access::Account, mine);
    router.add("GET", "/guilds", Access::Account, list);
    router.add("POST", "/guilds", Access::Account, create);
    router.add("POST", "/guilds/join-by-code", Access::Account, joinByCode);
    router.add("GET", "/guilds/{id}", Access::Account, show);
    router.add("PATCH", "/guilds/{id}", Access::Account, edit);
    router.add("DELETE", "/guilds/{id}", Access::Account, disband);
    router.add("GET", "/guilds/{id}/members", Access::Account, members);
    router.add("PUT", "/guilds/{id}/board", Access::Account, setBoard);
    router.add("GET", "/guilds/{id}/invites", Access::Account, listInvites);
    router.add("POST", "/guilds/{id}/invites", Access::Account, createInvite);
    router.add("DELETE", "/guilds/{id}/invites/{code}", Access::Account, revokeInvite);
    router.add("DELETE", "/guilds/{id}/members/{account_id}", Access::Account, kick);
    router.add("PATCH", "/guilds/{id}/members/{account_id}", Access::Account, setRole);
    router.add("POST", "/guilds/{id}/leave", Access::Account, leave);
    router.add("GET", "/guild-icons/{file}", Access::Public, icon);
}

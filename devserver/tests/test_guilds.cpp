/*
 * Tests guilds over HTTP: founding and editing by multipart form, icons, invite codes, roles,
 * kicks, the public list, profile cards and the schema upgrade. A typical test signs players in,
 * founds a guild, lets others join by invite code, and then reads the guild back to show what a
 * call changed or, after a refusal, did not change. Where a request cannot cause or show a state,
 * a test opens a second connection to the server's database file or lists the icon directory. Time
 * moves only through advanceClock, which keeps the running offset in the fixture.
 */
#include "ServerFixture.h"

#include "Database.h"
#include "GuildIcons.h"
#include "Migrations.h"
#include "Png.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

// The address the server writes in front of the links it hands out. Tests cut it off by its length
// to get a path they can request, so it has to match the start of those links exactly.
const std::string base = "http://127.0.0.1:8790";
// Nothing checks that the parts do not contain this text, so it has to be a string that no test
// content holds.
const std::string boundary = "zelora-test-7d1f2a";
const std::string inviteAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

// One field of a form. A text field leaves filename and type empty, and multipart then writes no
// filename and no Content-Type; the defaults allow the short form {"name", "Owls"}.
struct Part
{
    std::string name;
    std::string content;
    std::string filename = {};
    std::string type = {};
};

// Writes the parts in the multipart/form-data layout: a delimiter line, the headers, an empty line
// and the content for each part, then a closing delimiter with two more dashes. Names and contents
// go in unescaped, so control characters and broken UTF-8 reach the server as given.
std::string multipart(const std::vector<Part> &parts)
{
    std::string body;
    for (const auto &p : parts) {
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + p.name + "\"";
        if (!p.filename.empty())
            body += "; filename=\"" + p.filename + "\"";
        body += "\r\n";
        if (!p.type.empty())
            body += "Content-Type: " + p.type + "\r\n";
        // The first line break makes the empty line that ends the headers. The one after the
        // content belongs to the next delimiter, so icon bytes arrive without anything added.
        body += "\r\n" + p.content + "\r\n";
    }
    return body + "--" + boundary + "--\r\n";
}

// A 4 by 4 picture at three bytes a pixel, 48 bytes of one value. A different shade gives
// different bytes, which is how tests tell an old icon from a new one.
std::string pngIcon(std::uint8_t shade = 0x40)
{
    return encodePng(4, 4, std::vector<std::uint8_t>(4 * 4 * 3, shade));
}

// The file name and type can be overridden because several tests send ones that contradict the
// bytes.
Part iconPart(std::string bytes, std::string filename = "icon.png", std::string type = "image/png")
{
    return {"icon", std::move(bytes), std::move(filename), std::move(type)};
}

// Takes a string and not a char, as one Japanese character is several bytes long in UTF-8.
std::string repeat(const std::string &piece, size_t times)
{
    std::string out;
    for (size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

std::vector<std::string> names(const Json &members)
{
    std::vector<std::string> out;
    // A member without a game account has a null name; the placeholder keeps its place in the
    // list, so that order can be compared.
    for (const auto &m : members)
        out.push_back(m["mc_name"].is_null() ? "(none)" : m["mc_name"].get<std::string>());
    return out;
}

} // namespace

// Adds the steps of guild life to the server fixture. Helpers that return a value report a failure
// with EXPECT and go on with a fallback such as id 0 or an empty code, so one failed step can
// cause more failures after it; the first one reported is the one to look at.
class Guilds : public ServerTest
{
protected:
    Reply form(const std::string &method, const std::string &path, const std::string &token,
               const std::vector<Part> &parts)
    {
        // The boundary in the header has to be the one multipart wrote into the body, or the
        // server could not split the form.
        return request(method, path, token, multipart(parts), "multipart/form-data; boundary=" + boundary);
    }

    Reply found(const std::string &token, const std::string &name, std::vector<Part> more = {})
    {
        // The name goes in front of the other fields. The reply is not checked, as refusals are
        // tested through this helper too.
        more.insert(more.begin(), Part{"name", name});
        return form("POST", "/guilds", token, more);
    }

    // Founds a guild and answers its id.
    std::int64_t guildOf(const std::string &token, const std::string &name)
    {
        const auto reply = found(token, name);
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.json.value("id", std::int64_t{0});
    }

    // Signs in, links a main game account when a name is given, and answers the token.
    std::string player(const std::string &uid, const std::string &mcName = {})
    {
        const auto token = signIn(uid);
        if (!mcName.empty()) {
            const auto linked = post("/account/links/minecraft", token,
                                     {{"otp_code", linkCode(mcName)}, {"account_type", "main"}});
            EXPECT_EQ(linked.status, 200) << linked.body;
        }
        return token;
    }

    std::int64_t accountId(const std::string &token)
    {
        // The card number is the same number as the account_id in member lists and member routes;
        // a failed call gives 0.
        return get("/account/profile-card", token).json.value("card_number", std::int64_t{0});
    }

    // The default empty object asks for a code that does not expire.
    std::string invite(const std::string &token, std::int64_t guild, const Json &body = Json::object())
    {
        const auto reply = post("/guilds/" + std::to_string(guild) + "/invites", token, body);
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.json.value("code", "");
    }

    Reply join(const std::string &token, const std::string &code)
    {
        return post("/guilds/join-by-code", token, {{"code", code}});
    }

    // An ASSERT inside a helper leaves only the helper. The test itself goes on after a failed
    // join.
    void joinGuild(const std::string &token, const std::string &code)
    {
        const auto reply = join(token, code);
        ASSERT_EQ(reply.status, 200) << reply.body;
    }

    // The role is a JSON value and not a string, so that tests can also send a number or null.
    Reply setRole(const std::string &token, std::int64_t guild, std::int64_t account, const Json &role)
    {
        return request("PATCH", "/guilds/" + std::to_string(guild) + "/members/" + std::to_string(account),
                       token, Json{{"role", role}}.dump());
    }

    void advanceClock(std::int64_t seconds)
    {
        // The server takes the whole offset from real time, not a step, so the steps are added up
        // here: three calls with 60 send 60, 120 and 180. Sending the step alone would leave the
        // clock where it was.
        clockOffset += seconds;
        ASSERT_EQ(request("PUT", "/dev/clock", {}, Json{{"offset_seconds", clockOffset}}.dump()).status, 200);
    }

    // Asks the server's own function for the directory, so the tests follow it if the place
    // changes.
    std::filesystem::path iconDir() const { return guildicons::directoryFor(dbPath.string()); }

    std::set<std::string> iconFiles() const
    {
        std::set<std::string> files;
        std::error_code ec;
        // With the error_code forms a directory that does not exist gives an empty set and no
        // exception, which is what tests expecting no icon files need.
        for (std::filesystem::directory_iterator it(iconDir(), ec), end; !ec && it != end; it.increment(ec))
            files.insert(it->path().filename().string());
        return files;
    }

    // The icon's path on this server, from its public address.
    static std::string iconPath(const Json &guild)
    {
        const auto url = guild.value("icon_url", "");
        EXPECT_EQ(url.rfind(base + "/guild-icons/", 0), 0u) << url;
        return url.substr(std::min(url.size(), base.size()));
    }

    // Total seconds the server clock has been moved ahead of real time.
    std::int64_t clockOffset = 0;
};

TEST_F(Guilds, FoundingMakesAPrivateGuildWithItsFounderAsMaster)
{
    const auto token = player("founder", "Founder_mc");
    // A player without a guild gets a normal answer with null, not a 404.
    EXPECT_EQ(get("/guilds/mine", token).json, Json({{"guild", nullptr}}));

    const auto icon = pngIcon();
    // Blanks around the name go, the ideographic space included; the client's file name is
    // never used on disk.
    const auto created = found(token, "\xE3\x80\x80 月見団 ",
                               {{"detail", "夜に集まって\n月を眺めます"}, iconPart(icon, "../../evil.png")});
    ASSERT_EQ(created.status, 200) << created.body;
    const auto &guild = created.json;
    const auto me = get("/account/me", token).json;
    // Built from /account/me, so the member entry has to agree with what the account itself
    // reports. The founder's joining time is the founding time.
    const Json expectedMember = {{"account_id", me["profile_card"]["card_number"]},
                                 {"mc_name", "Founder_mc"},
                                 {"mc_uuid", me["minecraft"]["main"]["mc_uuid"]},
                                 {"role", "master"},
                                 {"joined_at", guild["formed_at"]}};
    // The id, the address and the time are taken from the reply because they vary; everything else
    // is fixed. Comparing the whole object means that an extra field fails as well.
    Json expected = {{"id", guild["id"]},
                     {"name", "月見団"},
                     {"detail", "夜に集まって\n月を眺めます"},
                     {"icon_url", guild["icon_url"]},
                     {"board", nullptr},
                     {"role", "master"},
                     {"visibility", "private"},
                     {"max_members", 10},
                     {"member_count", 1},
                     {"formed_at", guild["formed_at"]},
                     {"scores", nullptr},
                     {"members", {expectedMember}}};
    EXPECT_EQ(guild, expected);
    EXPECT_EQ(guild["formed_at"].get<std::string>().size(), 20u);

    // Founding, /guilds/mine and /guilds/{id} give a member the same complete guild object.
    EXPECT_EQ(get("/guilds/mine", token).json, Json({{"guild", guild}}));
    EXPECT_EQ(get("/guilds/" + std::to_string(guild["id"].get<std::int64_t>()), token).json, guild);
    // The account answer carries a short form of the guild with four fields only.
    EXPECT_EQ(me["guild"],
              Json({{"id", guild["id"]}, {"name", "月見団"}, {"role", "master"}, {"visibility", "private"}}));
    EXPECT_EQ(get("/guilds", token).json["guilds"], Json::array()) << "private guilds are not listed";

    // The icon is served without a token, from a file of the server's own beside the database.
    const auto path = iconPath(guild);
    const auto served = get(path);
    ASSERT_EQ(served.status, 200) << served.body;
    // The icon comes back byte for byte, so it is stored as sent and not encoded again.
    EXPECT_EQ(served.body, icon);
    EXPECT_EQ(served.header("Content-Type"), "image/png");
    EXPECT_EQ(iconDir().parent_path(), dbPath.parent_path());
    // The last part of the address is also the file name on disk, and one founding writes exactly
    // one file.
    EXPECT_EQ(iconFiles(), std::set<std::string>({path.substr(std::string("/guild-icons/").size())}));
    // The uploaded name climbs two directories, so these are places where the file could have
    // landed had that name been used.
    EXPECT_FALSE(std::filesystem::exists(dir / "evil.png"));
    EXPECT_FALSE(std::filesystem::exists(dir.parent_path() / "evil.png"));
    // The second path decodes to ../data.sqlite inside one segment, and the third names the
    // database without any step up. Neither may be answered with a file.
    for (const char *bad :
         {"/guild-icons/evil.png", "/guild-icons/..%2Fdata.sqlite", "/guild-icons/data.sqlite"})
        expectError(get(bad), 404, "not_found");
}

TEST_F(Guilds, IconsAreKnownByTheirFirstBytes)
{
    struct Row
    {
        const char *name;
        std::string bytes;
        const char *filename;
        const char *contentType;
    };
    // Names and declared types contradict the bytes on purpose: the PNG is called a.jpg, the JPEG
    // a.png, and all are sent as application/octet-stream. The explicit lengths 11 and 16 keep the
    // NUL bytes. What follows the headers is filler, so the server can only be going by the start
    // of the file.
    const std::vector<Row> rows = {
        {"PNG", pngIcon(), "a.jpg", "image/png"},
        {"JPEG", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11) + std::string(64, '\x11'), "a.png",
         "image/jpeg"},
        {"WebP", std::string("RIFF\x24\x00\x00\x00WEBPVP8 ", 16) + std::string(32, '\x22'), "photo",
         "image/webp"},
    };
    int n = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row needs a player of its own, as a player can be in one guild only.
        const auto token = player("icon-" + std::to_string(++n));
        const auto created = found(token, std::string("Icons ") + row.name,
                                   {iconPart(row.bytes, row.filename, "application/octet-stream")});
        ASSERT_EQ(created.status, 200) << created.body;
        const auto served = get(iconPath(created.json));
        EXPECT_EQ(served.status, 200);
        EXPECT_EQ(served.header("Content-Type"), row.contentType);
        EXPECT_EQ(served.body, row.bytes);
    }
}

TEST_F(Guilds, FoundingRefusesBadInputAndKeepsNothing)
{
    const auto token = player("careful");
    const std::string png = pngIcon();
    struct Row
    {
        const char *name;
        std::vector<Part> parts;
    };
    // Each row has one fault. The limits are 32 characters for a name, 500 for the detail and 5 MB
    // for the icon, and the rows go one over: the last icon is 5242881 bytes long. C0 AF is a
    // two-byte spelling of a slash, which UTF-8 forbids.
    const std::vector<Row> rows = {
        {"no name", {{"detail", "説明"}}},
        {"blank name", {{"name", "  \t "}}},
        {"ideographic blanks only", {{"name", "\xE3\x80\x80\xE3\x80\x80"}}},
        {"33 characters", {{"name", repeat("あ", 33)}}},
        {"control character", {{"name", "Night\x01Owls"}}},
        {"line break in the name", {{"name", "Night\nOwls"}}},
        {"not UTF-8", {{"name", "Night\xFFOwls"}}},
        {"overlong UTF-8", {{"name", "\xC0\xAF"}}},
        {"name twice", {{"name", "One"}, {"name", "Two"}}},
        {"501 characters of detail", {{"name", "Owls"}, {"detail", repeat("説", 501)}}},
        {"text called a PNG", {{"name", "Owls"}, iconPart("just some text, not a picture")}},
        {"GIF", {{"name", "Owls"}, iconPart("GIF89a\x01\x00\x01\x00", "a.gif", "image/gif")}},
        {"empty icon", {{"name", "Owls"}, iconPart("")}},
        {"PNG signature cut short", {{"name", "Owls"}, iconPart(png.substr(0, 6))}},
        {"icon over 5 MB",
         {{"name", "Owls"}, iconPart(png + std::string(5 * 1024 * 1024 + 1 - png.size(), '\0'))}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // One player can serve all rows because a refusal founds nothing; a guild left behind
        // would turn the next answer into 409.
        expectError(form("POST", "/guilds", token, row.parts), 400, "validation");
    }
    // Founding takes a form only: a JSON body is refused even when the name in it is fine.
    expectError(post("/guilds", token, {{"name", "Owls"}}), 400, "validation");
    EXPECT_EQ(get("/guilds/mine", token).json["guild"], nullptr);
    EXPECT_TRUE(iconFiles().empty());

    // The limits themselves are allowed: code points are counted, not bytes.
    const auto longest = found(player("edge-1"), repeat("あ", 32), {{"detail", repeat("説", 500)}});
    ASSERT_EQ(longest.status, 200) << longest.body;
    EXPECT_EQ(longest.json["name"], repeat("あ", 32));
    // Exactly 5242880 bytes: a complete PNG followed by zeros. The padding is accepted, and it is
    // served back too, as the size check shows.
    const auto largest =
        found(player("edge-2"), "Largest", {iconPart(png + std::string(5 * 1024 * 1024 - png.size(), '\0'))});
    ASSERT_EQ(largest.status, 200) << largest.body;
    EXPECT_EQ(get(iconPath(largest.json)).body.size(), 5u * 1024 * 1024);
    const auto plain = found(player("edge-3"), "No Detail");
    ASSERT_EQ(plain.status, 200);
    // Fields left out of the form are answered as null and not as empty text.
    EXPECT_EQ(plain.json["detail"], nullptr);
    EXPECT_EQ(plain.json["icon_url"], nullptr);

    // One guild per player, one guild per name whatever the letter case.
    ASSERT_EQ(found(token, "Night Owls").status, 200);
    expectError(found(token, "Another"), 409, "already_in_guild");
    const auto rival = player("rival");
    // The name is trimmed and compared without regard to case, so this is Night Owls again.
    expectError(found(rival, "  NIGHT owls "), 409, "guild_name_taken");
    // The same refusal with an icon attached, so that the file count below can show whether an
    // upload was left behind.
    expectError(found(rival, "Night Owls", {iconPart(png)}), 409, "guild_name_taken");
    EXPECT_EQ(get("/guilds/mine", rival).json["guild"], nullptr);
    // The one file is the icon of the guild called Largest; the other guilds founded here have
    // none.
    EXPECT_EQ(iconFiles().size(), 1u) << "a refused founding leaves no icon behind";
}

TEST_F(Guilds, AFailedWriteLeavesNoGuildAndNoStrayIcon)
{
    const auto token = player("unlucky");
    {
        // The membership row fails, as a full disk would, after the icon was written.
        Database side(dbPath.string());
        // The trigger is made over a second connection, which the scope closes before the request
        // is sent. RAISE(ABORT) makes the insert fail inside the server's own call.
        side.exec("CREATE TRIGGER fail_member BEFORE INSERT ON guild_members BEGIN SELECT RAISE(ABORT, 'disk "
                  "full'); END");
    }
    expectError(found(token, "Unlucky", {iconPart(pngIcon())}), 500, "internal");
    EXPECT_EQ(get("/guilds/mine", token).json["guild"], nullptr);
    // Undoing the database changes does not remove a file, so the empty directory shows that the
    // server deletes the icon itself after the failure.
    EXPECT_TRUE(iconFiles().empty());
    {
        Database side(dbPath.string());
        EXPECT_FALSE(side.scalar("SELECT 1 FROM guilds").has_value());
        // The first trigger has to go before a guild can be founded at all. The second one fires
        // only on an update of icon_file, so founding with an icon still works while changing it
        // fails.
        side.exec("DROP TRIGGER fail_member");
        side.exec(
            "CREATE TRIGGER fail_icon BEFORE UPDATE OF icon_file ON guilds BEGIN SELECT RAISE(ABORT, 'disk "
            "full'); END");
    }
    const auto created = found(token, "Unlucky", {iconPart(pngIcon(0x01))});
    ASSERT_EQ(created.status, 200) << created.body;
    const auto path = "/guilds/" + std::to_string(created.json["id"].get<std::int64_t>());
    // The detail and the icon travel in one form. The detail alone would have been accepted, so
    // finding it unchanged shows that the edit is kept as a whole or not at all.
    expectError(form("PATCH", path, token, {{"detail", "changed"}, iconPart(pngIcon(0x02))}), 500,
                "internal");
    EXPECT_EQ(get(path, token).json, created.json) << "nothing of the edit is kept";
    // The old icon must still be there: it may only be deleted once the change to the new one has
    // gone through, and the new file has to go when it has not.
    EXPECT_EQ(get(iconPath(created.json)).body, pngIcon(0x01));
    EXPECT_EQ(iconFiles().size(), 1u);
}

TEST_F(Guilds, OutsidersSeeTheGuildButNotItsBoard)
{
    const auto master = player("board-master", "Board_master");
    const auto guild = guildOf(master, "Board Keepers");
    const auto id = std::to_string(guild);
    const auto member = player("board-member", "Board_member");
    joinGuild(member, invite(master, guild));
    ASSERT_EQ(request("PUT", "/guilds/" + id + "/board", master, R"({"board":"## 予定\n土曜21時"})").status,
              200);

    const auto outsider = player("passer-by");
    const auto seen = get("/guilds/" + id, outsider).json;
    // For an outsider the keys are left out altogether. A null board would mean something else,
    // namely that the guild has none.
    EXPECT_FALSE(seen.contains("board"));
    EXPECT_FALSE(seen.contains("role"));
    EXPECT_EQ(names(seen["members"]), std::vector<std::string>({"Board_master", "Board_member"}));
    // The member list is open to outsiders and equals the one inside the guild object.
    EXPECT_EQ(get("/guilds/" + id + "/members", outsider).json, Json({{"members", seen["members"]}}));
    const auto inside = get("/guilds/" + id, member).json;
    EXPECT_EQ(inside["board"], "## 予定\n土曜21時");
    EXPECT_EQ(inside["role"], "member");

    // An id that is no number or is negative is treated like a guild that does not exist: 404 and
    // not 400.
    for (const char *path : {"/guilds/999999", "/guilds/abc", "/guilds/-1", "/guilds/999999/members"}) {
        SCOPED_TRACE(path);
        expectError(get(path, outsider), 404, "not_found");
    }
}

TEST_F(Guilds, MembersComeMasterFirstThenOfficersThenMembersByJoinTime)
{
    const auto master = player("order-master", "Order_master");
    const auto guild = guildOf(master, "Orderly");
    // Accounts made in one order, joining in another, a minute apart.
    const auto early = player("order-a", "Order_a");
    // This account gets a main and a sub game account, so the list below shows which of the two
    // names is used.
    const auto both = player("order-b", "Order_b");
    ASSERT_EQ(post("/account/links/minecraft", both,
                   {{"otp_code", linkCode("Order_b_sub")}, {"account_type", "sub"}})
                  .status,
              200);
    const auto subOnly = signIn("order-c");
    ASSERT_EQ(post("/account/links/minecraft", subOnly,
                   {{"otp_code", linkCode("Order_c_sub")}, {"account_type", "sub"}})
                  .status,
              200);
    const auto unlinked = signIn("order-d");
    // They join in the reverse of the order in which the accounts were made, so a list sorted by
    // account id could not pass for one sorted by joining time.
    for (const auto *token : {&unlinked, &subOnly, &both, &early}) {
        // The clock moves before each join because times are given to the second; without it
        // several members could share one time.
        advanceClock(60);
        joinGuild(*token, invite(master, guild));
    }
    ASSERT_EQ(setRole(master, guild, accountId(both), "officer").status, 200);
    const auto promoted = setRole(master, guild, accountId(early), "officer");
    ASSERT_EQ(promoted.status, 200) << promoted.body;

    // A member goes by the main game account, else by the sub one, else by nothing.
    const std::vector<std::string> expected = {"Order_master", "Order_b", "Order_a", "(none)", "Order_c_sub"};
    // The joins were at +60 (no game account), +120 (sub only), +180 (Order_b) and +240 (Order_a).
    // The two officers move up behind the master and keep their own order, and the two plain
    // members follow in theirs.
    EXPECT_EQ(names(promoted.json["members"]), expected);
    const auto members = get("/guilds/" + std::to_string(guild) + "/members", master).json["members"];
    EXPECT_EQ(names(members), expected);
    // A member without a game account keeps both game fields as null; they are not left out as
    // they are on profile cards.
    EXPECT_EQ(members[3], Json({{"account_id", accountId(unlinked)},
                                {"mc_name", nullptr},
                                {"mc_uuid", nullptr},
                                {"role", "member"},
                                {"joined_at", members[3]["joined_at"]}}));
    // Comparing as text works because the times share one fixed UTC format, in which a later time
    // also sorts later.
    EXPECT_LT(members[3]["joined_at"].get<std::string>(), members[4]["joined_at"].get<std::string>());
    EXPECT_EQ(members[1]["role"], "officer");
    EXPECT_EQ(members[2]["role"], "officer");
}

TEST_F(Guilds, InviteCodesLetPlayersJoin)
{
    const auto master = player("inv-master");
    const auto guild = guildOf(master, "Inviters");
    const auto id = std::to_string(guild);

    const auto created = post("/guilds/" + id + "/invites", master, Json::object());
    ASSERT_EQ(created.status, 200) << created.body;
    const auto code = created.json["code"].get<std::string>();
    EXPECT_EQ(code.size(), 8u);
    EXPECT_EQ(code.find_first_not_of(inviteAlphabet), std::string::npos) << code;
    // A code made from an empty object is active at once and has no expiry, shown as null.
    EXPECT_EQ(created.json, Json({{"code", code},
                                  {"active", true},
                                  {"created_at", created.json["created_at"]},
                                  {"expires_at", nullptr}}));
    EXPECT_NE(invite(master, guild), code) << "each call makes a new code";

    // Typed by hand: lower case and blanks are fine.
    const auto joiner = player("inv-joiner", "Inv_joiner");
    std::string typed = " " + code + "\t";
    // tolower is defined only for values of an unsigned char, hence the parameter type.
    std::transform(typed.begin(), typed.end(), typed.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    const auto joined = join(joiner, typed);
    ASSERT_EQ(joined.status, 200) << joined.body;
    EXPECT_EQ(joined.json["guild"]["id"], guild);
    EXPECT_EQ(joined.json["guild"]["role"], "member");
    EXPECT_EQ(joined.json["guild"]["member_count"], 2);
    // The guild in the join reply is the full member view, the same as the next request for it
    // would give.
    EXPECT_EQ(joined.json["guild"], get("/guilds/mine", joiner).json["guild"]);
    // A valid code does not help someone who already has a guild, be it a new member or the
    // master.
    expectError(join(joiner, code), 409, "already_in_guild");
    expectError(join(master, code), 409, "already_in_guild");

    // Only the master and officers see and manage codes.
    const auto outsider = player("inv-outsider");
    // A plain member and an outsider get the same 403 for listing, making and revoking codes.
    for (const auto *token : {&joiner, &outsider}) {
        expectError(get("/guilds/" + id + "/invites", *token), 403, "forbidden");
        expectError(post("/guilds/" + id + "/invites", *token, Json::object()), 403, "forbidden");
        expectError(request("DELETE", "/guilds/" + id + "/invites/" + code, *token), 403, "forbidden");
    }
    ASSERT_EQ(setRole(master, guild, accountId(joiner), "officer").status, 200);
    // This code is needed three times below: a master of another guild fails to revoke it, it is
    // still active in the list, and the newcomer finally joins with it.
    const auto byOfficer = invite(joiner, guild);

    // Expiry: a time with an offset is stored in UTC; a time that has passed, or no time, is refused.
    const auto lasting =
        post("/guilds/" + id + "/invites", master, {{"expires_at", "2099-01-01T09:00:00+09:00"}});
    ASSERT_EQ(lasting.status, 200) << lasting.body;
    EXPECT_EQ(lasting.json["expires_at"], "2099-01-01T00:00:00Z");
    // Each value fails for its own reason: no date, a time in the past, 30 February, no T and no
    // zone, a number, and a boolean.
    for (const Json &bad : {Json("yesterday"), Json("2001-01-01T00:00:00Z"), Json("2099-02-30T00:00:00Z"),
                            Json("2099-01-01 00:00:00"), Json(1893456000), Json(true)}) {
        SCOPED_TRACE(bad.dump());
        expectError(post("/guilds/" + id + "/invites", master, {{"expires_at", bad}}), 400, "validation");
    }
    const auto shortLived = Clock::toIso(Clock::realNow() + 3600);
    // It expires an hour from now and is made before the clock moves. The two-hour step further
    // down then makes it expire without any waiting.
    const auto soon = invite(master, guild, {{"expires_at", shortLived}});

    // Revoking: the code is one path segment, whatever it holds.
    const auto revoked = invite(master, guild);
    EXPECT_EQ(request("DELETE", "/guilds/" + id + "/invites/" + revoked, master).json, Json::object());
    EXPECT_EQ(request("DELETE", "/guilds/" + id + "/invites/" + revoked, master).status, 200)
        << "once more is fine";
    // The first path stays one segment despite its encoded slash, so it reaches the revoke route
    // and is looked up as a code. NOPE2345 holds an O, which generated codes do not use, so it
    // cannot exist by chance.
    for (const char *path : {"/invites/AB%2FCD%20E", "/invites/NOPE2345", "/invites/%27%20OR%201%3D1"}) {
        SCOPED_TRACE(path);
        expectError(request("DELETE", "/guilds/" + id + path, master), 404, "not_found");
    }
    const auto otherMaster = player("inv-other");
    const auto otherGuild = guildOf(otherMaster, "Elsewhere");
    // The code exists but belongs to the first guild. The lookup is tied to the guild in the path,
    // so for this master it is simply unknown.
    expectError(
        request("DELETE", "/guilds/" + std::to_string(otherGuild) + "/invites/" + byOfficer, otherMaster),
        404, "not_found");

    // Two hours are past the one-hour code and nowhere near the one that lasts until 2099.
    advanceClock(2 * 3600);
    const auto list = get("/guilds/" + id + "/invites", master).json["invites"];
    std::map<std::string, bool> active;
    for (const auto &entry : list)
        active[entry["code"].get<std::string>()] = entry["active"].get<bool>();
    // Six codes were made: the first, the one from the comparison, the officer's, the lasting, the
    // short-lived and the revoked one. Refused requests added none, and codes that are over stay
    // in the list as inactive.
    EXPECT_EQ(active.size(), 6u);
    EXPECT_TRUE(active.at(code));
    EXPECT_TRUE(active.at(byOfficer));
    EXPECT_TRUE(active.at(lasting.json["code"].get<std::string>()));
    EXPECT_FALSE(active.at(soon));
    EXPECT_FALSE(active.at(revoked));

    const auto newcomer = player("inv-newcomer");
    // All of these answer the same error code, whether the invite expired, was revoked or never
    // existed; only the message tells an expired one apart.
    for (const std::string &bad :
         {soon, revoked, std::string("NOPE2345"), std::string("%"), repeat("A", 300)}) {
        SCOPED_TRACE(bad);
        const auto reply = join(newcomer, bad);
        expectError(reply, 404, "invalid_invite_code");
        EXPECT_FALSE(reply.json.value("message", "").empty());
    }
    // An expired code says so, in the server's own words; other refusals do not speak of expiry.
    const auto expiry = std::string("有効期限が切れています");
    EXPECT_NE(join(newcomer, soon).json.value("message", "").find(expiry), std::string::npos);
    EXPECT_EQ(join(newcomer, revoked).json.value("message", "").find(expiry), std::string::npos);
    EXPECT_EQ(join(newcomer, "NOPE2345").json.value("message", "").find(expiry), std::string::npos);
    // A code that is missing, empty or no string is a malformed request with 400, in contrast to
    // the unknown codes above with 404.
    for (const char *body : {"{}", R"({"code":""})", R"({"code":12345678})", "[]"}) {
        SCOPED_TRACE(body);
        expectError(request("POST", "/guilds/join-by-code", newcomer, body), 400, "validation");
    }
    EXPECT_EQ(get("/guilds/mine", newcomer).json["guild"], nullptr);
    // The same player can still join with a good code, so the refusals left nothing behind that
    // blocks the account.
    joinGuild(newcomer, byOfficer);
}

TEST_F(Guilds, PrivateGuildsHoldTenUntilApproved)
{
    const auto master = player("full-master");
    const auto guild = guildOf(master, "Ten Seats");
    const auto code = invite(master, guild);
    // Counting from 1 to 9 adds nine players to the master, which fills the ten seats.
    for (int i = 1; i < 10; ++i)
        joinGuild(player("full-" + std::to_string(i)), code);
    const auto late = player("full-late");
    // The eleventh player is refused although the code itself is still good, and the code works
    // again after the approval below.
    const auto refused = join(late, code);
    expectError(refused, 409, "guild_full");
    EXPECT_EQ(refused.json["message"], "ギルドの人数が上限に達しています");
    EXPECT_EQ(get("/guilds/" + std::to_string(guild), late).json["member_count"], 10);

    const auto approved = post("/dev/guilds/" + std::to_string(guild) + "/approve", {}, Json::object());
    ASSERT_EQ(approved.status, 200) << approved.body;
    EXPECT_EQ(approved.json["visibility"], "public");
    // 0 means no limit, not no room: the next join makes eleven members.
    EXPECT_EQ(approved.json["max_members"], 0);
    EXPECT_FALSE(approved.json.contains("board")) << "the control API is nobody's member";
    joinGuild(late, code);
    const auto after = get("/guilds/" + std::to_string(guild), late).json;
    EXPECT_EQ(after["member_count"], 11);
    EXPECT_EQ(after["members"].size(), 11u);
    const auto listed = get("/guilds", late).json["guilds"];
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["id"], guild);
    expectError(post("/dev/guilds/999999/approve", {}, Json::object()), 404, "not_found");
}

TEST_F(Guilds, TheMasterKicksOfficersAndMembersOfficersOnlyMembers)
{
    const auto master = player("kick-master");
    const auto guild = guildOf(master, "Kickers");
    const auto code = invite(master, guild);
    // The names are the ones the rows below use for actor and target, so each row can look up a
    // token and an id.
    std::map<std::string, std::string> tokens = {{"master", master}};
    for (const char *who : {"officer1", "officer2", "member1", "member2", "member3", "banned"}) {
        tokens[who] = player(std::string("kick-") + who);
        joinGuild(tokens[who], code);
    }
    tokens["outsider"] = player("kick-outsider");
    std::map<std::string, std::int64_t> ids;
    // Every id is read before the ban further down, because a banned account's own requests are
    // refused.
    for (const auto &[who, token] : tokens)
        ids[who] = accountId(token);
    for (const char *who : {"officer1", "officer2"})
        ASSERT_EQ(setRole(master, guild, ids[who], "officer").status, 200);
    // The ban comes after joining, so the account is banned and a member at the same time, the
    // state two of the rows need.
    ASSERT_EQ(post("/dev/accounts/kick-banned/ban", {}, Json::object()).status, 200);

    struct Row
    {
        const char *actor;
        const char *target;
        int status;
        const char *code;
    };
    // The rows run in order and build on each other: officer1 removes member1 in the tenth row, so
    // the master's kick in the last row finds nobody. Neither the master nor an officer can kick
    // themselves, and a banned member cannot be removed even by the master.
    const std::vector<Row> rows = {
        {"member1", "member2", 403, "forbidden"},     {"outsider", "member2", 403, "forbidden"},
        {"officer1", "officer2", 403, "forbidden"},   {"officer1", "master", 403, "forbidden"},
        {"master", "master", 403, "forbidden"},       {"officer1", "officer1", 403, "forbidden"},
        {"officer1", "banned", 409, "member_banned"}, {"master", "banned", 409, "member_banned"},
        {"master", "outsider", 404, "not_found"},     {"officer1", "member1", 200, nullptr},
        {"master", "officer2", 200, nullptr},         {"master", "member1", 404, "not_found"},
    };
    const auto path = [&](std::int64_t account) {
        return "/guilds/" + std::to_string(guild) + "/members/" + std::to_string(account);
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.actor) + " kicks " + row.target);
        const auto reply = request("DELETE", path(ids[row.target]), tokens[row.actor]);
        // A null code marks the kicks that go through; they answer an empty object.
        if (row.code)
            expectError(reply, row.status, row.code);
        else
            EXPECT_EQ(reply.json, Json::object()) << reply.body;
    }
    expectError(request("DELETE", path(999999), master), 404, "not_found");

    std::set<std::int64_t> left;
    const auto remaining = get("/guilds/" + std::to_string(guild), master).json["members"];
    for (const auto &m : remaining)
        left.insert(m["account_id"].get<std::int64_t>());
    // Of seven members member1 and officer2 are gone. The banned one still counts as a member.
    EXPECT_EQ(left, std::set<std::int64_t>(
                        {ids["master"], ids["officer1"], ids["member2"], ids["member3"], ids["banned"]}));
    EXPECT_EQ(get("/guilds/mine", tokens["member1"]).json["guild"], nullptr);
    // A kick does not shut the player out: the same code lets them in again.
    joinGuild(tokens["member1"], code);
}

TEST_F(Guilds, OnlyTheMasterHandsOutRolesAndGivingMasterAwayDemotesTheGiver)
{
    const auto master = player("role-master");
    const auto guild = guildOf(master, "Ranks");
    const auto code = invite(master, guild);
    const auto officer = player("role-officer");
    const auto heir = player("role-heir");
    joinGuild(officer, code);
    joinGuild(heir, code);
    const auto masterId = accountId(master), officerId = accountId(officer), heirId = accountId(heir);
    ASSERT_EQ(setRole(master, guild, officerId, "officer").status, 200);

    expectError(setRole(officer, guild, heirId, "officer"), 403, "forbidden");
    // Ordinary members cannot promote themselves either; being the target gives no right to change
    // the role.
    expectError(setRole(heir, guild, heirId, "officer"), 403, "forbidden");
    expectError(setRole(player("role-outsider"), guild, heirId, "officer"), 403, "forbidden");
    // Roles are matched exactly, so a capital letter already makes an unknown one.
    for (const Json &bad : {Json("boss"), Json("Master"), Json(""), Json(1), Json(nullptr)}) {
        SCOPED_TRACE(bad.dump());
        expectError(setRole(master, guild, heirId, bad), 400, "validation");
    }
    expectError(setRole(master, guild, 999999, "officer"), 404, "not_found");
    // The master cannot step down alone, as the guild would be left without one. The way out is to
    // give the role to another member.
    expectError(setRole(master, guild, masterId, "officer"), 403, "forbidden");
    EXPECT_EQ(setRole(master, guild, masterId, "master").status, 200) << "staying master is no change";

    // Reads the roles from the server at each call. It goes on working with the old master's token
    // after the handover, as any account may see the members.
    const auto roles = [&] {
        std::map<std::int64_t, std::string> out;
        const auto members = get("/guilds/" + std::to_string(guild), master).json["members"];
        for (const auto &m : members)
            out[m["account_id"].get<std::int64_t>()] = m["role"].get<std::string>();
        return out;
    };
    EXPECT_EQ(roles(), (std::map<std::int64_t, std::string>{
                           {masterId, "master"}, {officerId, "officer"}, {heirId, "member"}}));
    // The officer is demoted first, so the only officer after the handover has to be the former
    // master.
    ASSERT_EQ(setRole(master, guild, officerId, "member").status, 200);
    ASSERT_EQ(setRole(master, guild, heirId, "master").status, 200);
    // Giving the role away changes two members in one call: the heir becomes master and the giver
    // drops to officer, so there is one master before and after.
    EXPECT_EQ(roles(), (std::map<std::int64_t, std::string>{
                           {masterId, "officer"}, {officerId, "member"}, {heirId, "master"}}));
    EXPECT_EQ(get("/guilds/mine", heir).json["guild"]["role"], "master");
    // No longer the master.
    expectError(setRole(master, guild, officerId, "officer"), 403, "forbidden");

    // Leaving: the master cannot; anyone else can, once.
    expectError(post("/guilds/" + std::to_string(guild) + "/leave", heir, Json::object()), 409,
                "master_cannot_leave");
    // The former master may leave now, being an officer; a second try finds no membership and
    // answers 404.
    EXPECT_EQ(post("/guilds/" + std::to_string(guild) + "/leave", master, Json::object()).json,
              Json::object());
    EXPECT_EQ(get("/guilds/mine", master).json["guild"], nullptr);
    expectError(post("/guilds/" + std::to_string(guild) + "/leave", master, Json::object()), 404,
                "not_found");
    expectError(post("/guilds/999999/leave", officer, Json::object()), 404, "not_found");
    // Three members less the former master.
    EXPECT_EQ(get("/guilds/" + std::to_string(guild), heir).json["member_count"], 2);
}

TEST_F(Guilds, EditingFollowsRoles)
{
    const auto master = player("edit-master");
    const auto created = found(master, "Editors", {{"detail", "before"}, iconPart(pngIcon(0x10))});
    ASSERT_EQ(created.status, 200);
    const auto guild = created.json["id"].get<std::int64_t>();
    const auto path = "/guilds/" + std::to_string(guild);
    const auto officer = player("edit-officer");
    const auto member = player("edit-member");
    const auto code = invite(master, guild);
    joinGuild(officer, code);
    joinGuild(member, code);
    ASSERT_EQ(setRole(master, guild, accountId(officer), "officer").status, 200);
    // This guild exists only so that its name is taken when the rows below try to use it.
    guildOf(player("edit-rival"), "Taken Name");

    // The master changes everything; the old icon is gone, from the server and the disk.
    const auto newIcon = pngIcon(0x99);
    const auto edited =
        form("PATCH", path, master, {{"name", " Editors Guild "}, {"detail", "after"}, iconPart(newIcon)});
    ASSERT_EQ(edited.status, 200) << edited.body;
    EXPECT_EQ(edited.json["name"], "Editors Guild");
    EXPECT_EQ(edited.json["detail"], "after");
    EXPECT_EQ(edited.json["role"], "master");
    EXPECT_EQ(get(iconPath(edited.json)).body, newIcon);
    // A new icon gets a new address, as the old one stops working while the new one is served.
    expectError(get(iconPath(created.json)), 404, "not_found");
    EXPECT_EQ(iconFiles().size(), 1u);

    // Officers change the detail only; a form that repeats the current name is no change of it.
    EXPECT_EQ(form("PATCH", path, officer, {{"detail", "by the officer"}}).json["detail"], "by the officer");
    // An empty detail clears the field to null. The current name in the same form does not turn
    // this into a rename, which an officer would be refused.
    EXPECT_EQ(form("PATCH", path, officer, {{"name", "Editors Guild"}, {"detail", ""}}).json["detail"],
              nullptr);
    struct Row
    {
        const char *name;
        const std::string *token;
        std::vector<Part> parts;
        int status;
        const char *code;
    };
    const auto outsider = player("edit-outsider");
    // The officer's icon row also carries a detail, which alone would be allowed. The whole form
    // is refused, and the check for a null detail further down shows that no part of it was kept.
    const std::vector<Row> rows = {
        {"officer renames", &officer, {{"name", "Officers Rule"}}, 403, "forbidden"},
        {"officer sets the icon", &officer, {{"detail", "x"}, iconPart(pngIcon())}, 403, "forbidden"},
        {"member edits the detail", &member, {{"detail", "x"}}, 403, "forbidden"},
        {"outsider edits the detail", &outsider, {{"detail", "x"}}, 403, "forbidden"},
        {"name of another guild", &master, {{"name", "taken name"}}, 409, "guild_name_taken"},
        {"name too long", &master, {{"name", repeat("長", 33)}}, 400, "validation"},
        {"blank name", &master, {{"name", " "}}, 400, "validation"},
        {"detail too long", &master, {{"detail", repeat("x", 501)}}, 400, "validation"},
        {"icon not a picture", &master, {iconPart("<svg/>", "a.svg", "image/svg+xml")}, 400, "validation"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        expectError(form("PATCH", path, *row.token, row.parts), row.status, row.code);
    }
    // Editing takes a form as founding does, so a JSON body is refused even from the master.
    expectError(request("PATCH", path, master, R"({"detail":"json"})"), 400, "validation");
    expectError(form("PATCH", "/guilds/999999", master, {{"detail", "x"}}), 404, "not_found");
    const auto now = get(path, master).json;
    EXPECT_EQ(now["name"], "Editors Guild");
    EXPECT_EQ(now["detail"], nullptr);
    EXPECT_EQ(now["icon_url"], edited.json["icon_url"]);
    EXPECT_EQ(iconFiles().size(), 1u) << "refused edits store no icon";
    // The check for a taken name ignores case, so it has to leave out the guild that is being
    // edited.
    EXPECT_EQ(form("PATCH", path, master, {{"name", "EDITORS guild"}}).json["name"], "EDITORS guild")
        << "a guild may change the case of its own name";

    // The board: master and officers; empty clears it.
    const auto board = [&](const std::string &token, const std::string &body) {
        return request("PUT", path + "/board", token, body);
    };
    EXPECT_EQ(board(master, R"({"board":"集合は21時"})").json, Json::object());
    EXPECT_EQ(get(path, member).json["board"], "集合は21時");
    EXPECT_EQ(board(officer, R"({"board":"変更: 22時"})").status, 200);
    EXPECT_EQ(get(path, member).json["board"], "変更: 22時");
    expectError(board(member, R"({"board":"x"})"), 403, "forbidden");
    expectError(board(outsider, R"({"board":"x"})"), 403, "forbidden");
    // No board key, a value that is no string, and a text of 2001 characters, which is over the
    // limit.
    for (const std::string &body :
         {std::string("{}"), std::string(R"({"board":5})"), Json{{"board", repeat("板", 2001)}}.dump()}) {
        expectError(board(master, body), 400, "validation");
    }
    // The officer's text is still there, so the refused calls changed nothing.
    EXPECT_EQ(get(path, member).json["board"], "変更: 22時");
    EXPECT_EQ(board(master, R"({"board":""})").status, 200);
    EXPECT_EQ(get(path, member).json["board"], nullptr);
}

TEST_F(Guilds, DisbandingTakesMembersInvitesBoardAndIconAlong)
{
    const auto master = player("gone-master");
    const auto created = found(master, "Short Lived", {iconPart(pngIcon())});
    const auto guild = created.json["id"].get<std::int64_t>();
    const auto path = "/guilds/" + std::to_string(guild);
    const auto officer = player("gone-officer");
    const auto code = invite(master, guild);
    joinGuild(officer, code);
    ASSERT_EQ(setRole(master, guild, accountId(officer), "officer").status, 200);
    // An invite nobody has used, tried after the guild is gone to show that it no longer leads
    // anywhere.
    const auto spare = invite(officer, guild);
    ASSERT_EQ(request("PUT", path + "/board", master, R"({"board":"bye"})").status, 200);
    // Scores are set so that there is a row to remove; without it the check of guild_scores below
    // would prove nothing.
    ASSERT_EQ(request("PUT", "/dev/guilds/" + std::to_string(guild) + "/scores", {},
                      R"({"size":1,"safety":2,"activity":3,"history":4,"economy":5})")
                  .status,
              200);

    expectError(request("DELETE", path, officer), 403, "forbidden");
    EXPECT_EQ(request("DELETE", path, master).json, Json::object());
    expectError(get(path, master), 404, "not_found");
    // The guild is gone, so a repeated call is 404, unlike revoking an invite twice.
    expectError(request("DELETE", path, master), 404, "not_found");
    for (const auto *token : {&master, &officer}) {
        EXPECT_EQ(get("/guilds/mine", *token).json["guild"], nullptr);
        // Without a guild the account answer leaves the key out, where /guilds/mine answers null.
        EXPECT_FALSE(get("/account/me", *token).json.contains("guild"));
    }
    expectError(get(iconPath(created.json)), 404, "not_found");
    EXPECT_TRUE(iconFiles().empty());
    const auto newcomer = player("gone-newcomer");
    expectError(join(newcomer, spare), 404, "invalid_invite_code");
    {
        // Looks into the tables before the next founding, while any row found there could only be
        // a leftover of the disbanded guild.
        Database side(dbPath.string());
        EXPECT_FALSE(side.scalar("SELECT 1 FROM guild_invites").has_value());
        EXPECT_FALSE(side.scalar("SELECT 1 FROM guild_scores").has_value());
        EXPECT_FALSE(side.scalar("SELECT 1 FROM guild_members").has_value());
    }
    const auto again = found(newcomer, "Short Lived");
    ASSERT_EQ(again.status, 200) << "the name is free again";
    // A new guild of the same name starts empty and takes over neither the old board nor the old
    // members.
    EXPECT_EQ(again.json["board"], nullptr);
    EXPECT_EQ(again.json["member_count"], 1);
}

TEST_F(Guilds, ListShowsPublicGuildsBestFirstInPagesOfFifty)
{
    const auto loaded = post("/dev/fixtures/guild-benchmark", {}, Json::object());
    ASSERT_EQ(loaded.status, 200) << loaded.body;
    EXPECT_EQ(loaded.json["loaded"], true);
    // Loading a second time does nothing and names the same guild, so the call can be repeated
    // without doubling the data.
    const auto again = post("/dev/fixtures/guild-benchmark", {}, Json::object());
    EXPECT_EQ(again.json["loaded"], false);
    EXPECT_EQ(again.json["large_guild_id"], loaded.json["large_guild_id"]);

    const auto token = player("lister");
    // This guild must show up neither in the 501 listed below nor in the search for "Hidden".
    guildOf(token, "Hidden Private Guild");
    std::vector<Json> all;
    // Follows has_next to the end. Ten full pages and one guild more make 501, so the eleventh
    // page shows whether the step past a full page is counted right.
    for (int page = 1;; ++page) {
        SCOPED_TRACE(page);
        const auto reply = get("/guilds?page=" + std::to_string(page), token);
        ASSERT_EQ(reply.status, 200) << reply.body;
        const auto &guilds = reply.json["guilds"];
        for (const auto &g : guilds)
            all.push_back(g);
        if (!reply.json["has_next"].get<bool>()) {
            EXPECT_EQ(page, 11);
            EXPECT_EQ(guilds.size(), 1u);
            break;
        }
        ASSERT_EQ(guilds.size(), 50u);
        // Ends the test when has_next never turns false, where the loop would otherwise run
        // forever.
        ASSERT_LT(page, 20);
    }
    ASSERT_EQ(all.size(), 501u);
    EXPECT_EQ(get("/guilds", token).json, get("/guilds?page=1", token).json) << "the page defaults to 1";
    EXPECT_EQ(get("/guilds?page=12", token).json, Json({{"guilds", Json::array()}, {"has_next", false}}));

    std::set<std::int64_t> seen;
    int withIcon = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        const auto &g = all[i];
        SCOPED_TRACE(g.dump());
        // insert reports false for an id already in the set, which would mean one guild on two
        // pages.
        EXPECT_TRUE(seen.insert(g["id"].get<std::int64_t>()).second);
        EXPECT_EQ(g["visibility"], "public");
        EXPECT_EQ(g["max_members"], 0);
        // List entries leave out what only the single view or a member gets: the member list, the
        // board and the role.
        EXPECT_FALSE(g.contains("members") || g.contains("board") || g.contains("role"));
        ASSERT_TRUE(g["scores"].is_object());
        for (const char *key : {"total", "size", "safety", "activity", "history", "economy"})
            EXPECT_TRUE(g["scores"][key].is_number()) << key;
        withIcon += g["icon_url"].is_string();
        if (i > 0) {
            // Totals must fall or stay equal, and equal ones are ordered by rising id. As the
            // pages were joined before, this also checks the order across page borders.
            const double before = all[i - 1]["scores"]["total"], now = g["scores"]["total"];
            EXPECT_TRUE(before > now || (before == now && all[i - 1]["id"] < g["id"]))
                << "best first, then by id";
        }
    }
    // The fixture mixes guilds with and without an icon, so both forms are present in the list.
    EXPECT_GT(withIcon, 100);
    EXPECT_LT(withIcon, 400);

    // The large guild: 300 members, some without a game account.
    const auto large =
        get("/guilds/" + std::to_string(loaded.json["large_guild_id"].get<std::int64_t>()), token).json;
    EXPECT_EQ(large["member_count"], 300);
    ASSERT_EQ(large["members"].size(), 300u);
    EXPECT_EQ(large["members"][0]["role"], "master");
    int officers = 0, unnamed = 0;
    for (const auto &m : large["members"]) {
        officers += m["role"] == "officer";
        unnamed += m["mc_name"].is_null();
    }
    EXPECT_EQ(officers, 5);
    EXPECT_GT(unnamed, 0);

    // Searching: a plain substring of the name, Latin letters in any case.
    const auto search = [&](const std::string &q) {
        const auto reply = get("/guilds?q=" + urlEncode(q), token);
        EXPECT_EQ(reply.status, 200) << reply.body;
        std::vector<std::int64_t> ids;
        for (const auto &g : reply.json["guilds"])
            ids.push_back(g["id"].get<std::int64_t>());
        return ids;
    };
    std::vector<std::int64_t> expected;
    for (const auto &g : all) {
        // The expected result is filtered from the full list and keeps its order, so the search
        // has to sort in the same way as the list does.
        if (g["name"].get<std::string>().find("蒼の旅団") != std::string::npos)
            expected.push_back(g["id"].get<std::int64_t>());
    }
    ASSERT_FALSE(expected.empty());
    // Below 50 the whole result fits on the one page that search reads.
    ASSERT_LT(expected.size(), 50u);
    EXPECT_EQ(search("蒼の旅団"), expected);
    EXPECT_EQ(search(" 蒼の旅団 "), expected);

    const auto owls = guildOf(player("owl"), "Night Owls");
    // The guild has to be approved first, as private guilds are not found. It is added after the
    // list was counted, so the 501 above still holds.
    ASSERT_EQ(post("/dev/guilds/" + std::to_string(owls) + "/approve", {}, Json::object()).status, 200);
    EXPECT_EQ(search("nIGHT oWLS"), std::vector<std::int64_t>({owls}));
    EXPECT_EQ(search("owl"), std::vector<std::int64_t>({owls}));
    // Percent and underscore are wildcards in SQL LIKE and have to count as plain characters here,
    // as do quotes and backslash. "Hidden" does occur in a name, but that guild is private.
    for (const char *q : {"%", "_", "' OR 1=1 --", "Hidden", "\"", "\\"}) {
        SCOPED_TRACE(q);
        EXPECT_TRUE(search(q).empty());
    }
    // Besides bad page numbers: a search text of 65 characters, which is too long, and a byte that
    // is not UTF-8.
    for (const std::string &path :
         {std::string("/guilds?page=0"), std::string("/guilds?page=-1"), std::string("/guilds?page=x"),
          std::string("/guilds?q=") + repeat("a", 65), std::string("/guilds?q=%FF")}) {
        SCOPED_TRACE(path);
        expectError(get(path, token), 400, "validation");
    }
}

TEST_F(Guilds, ControlRoutesSetScoresAndRefuseWhatTheyCannotUse)
{
    const auto token = player("scored");
    const auto guild = guildOf(token, "Scored");
    const auto path = "/dev/guilds/" + std::to_string(guild) + "/scores";
    const auto set =
        request("PUT", path, {}, R"({"size":80,"safety":70.5,"activity":60,"history":50,"economy":40})");
    ASSERT_EQ(set.status, 200) << set.body;
    // The total is (80 + 70.5 + 60 + 50 + 40) / 5 = 60.1.
    const Json scores = {{"total", 60.1},    {"size", 80.0},    {"safety", 70.5},
                         {"activity", 60.0}, {"history", 50.0}, {"economy", 40.0}};
    EXPECT_EQ(set.json["scores"], scores) << "the total defaults to the mean";
    EXPECT_EQ(get("/guilds/mine", token).json["guild"]["scores"], scores);
    const auto withTotal =
        request("PUT", path, {}, R"({"total":99,"size":1,"safety":2,"activity":3,"history":4,"economy":5})");
    // A total that is sent is kept as it is; the mean of these values would have been 3.
    EXPECT_EQ(withTotal.json["scores"]["total"], 99.0);

    // One score left out, one negative, one sent as text, and a boolean as the total.
    for (const char *body : {R"({"size":1,"safety":2,"activity":3,"history":4})",
                             R"({"size":-1,"safety":2,"activity":3,"history":4,"economy":5})",
                             R"({"size":"1","safety":2,"activity":3,"history":4,"economy":5})",
                             R"({"total":true,"size":1,"safety":2,"activity":3,"history":4,"economy":5})"}) {
        SCOPED_TRACE(body);
        expectError(request("PUT", path, {}, body), 400, "validation");
    }
    // The refused calls left the stored scores alone.
    EXPECT_EQ(get("/guilds/mine", token).json["guild"]["scores"]["total"], 99.0);
    // Deleting sets the scores back to null, the state of a guild that never had any.
    EXPECT_EQ(request("DELETE", path, {}).json["scores"], nullptr);
    expectError(request("PUT", "/dev/guilds/999999/scores", {},
                        R"({"size":1,"safety":2,"activity":3,"history":4,"economy":5})"),
                404, "not_found");

    // Like every control call: a form a web page could post is refused.
    expectError(request("POST", "/dev/guilds/" + std::to_string(guild) + "/approve", {}, "a=1",
                        "application/x-www-form-urlencoded"),
                403, "forbidden");
    expectError(request("POST", "/dev/fixtures/guild-benchmark", {}, "x", "text/plain"), 403, "forbidden");
    // Still private, so the refused approval had no effect either.
    EXPECT_EQ(get("/guilds/mine", token).json["guild"]["visibility"], "private");
}

TEST_F(Guilds, ProfileCards)
{
    const auto token = signIn("carded");
    const auto me = get("/account/me", token).json;
    const auto bare = get("/account/profile-card", token);
    ASSERT_EQ(bare.status, 200) << bare.body;
    // Without game accounts and without a guild the card has just these four fields; the others
    // are left out and not sent as null.
    EXPECT_EQ(bare.json, Json({{"card_number", me["profile_card"]["card_number"]},
                               {"points", 0},
                               {"registered_at", me["profile_card"]["registered_at"]},
                               {"equipped_titles", Json::array()}}));
    EXPECT_EQ(bare.json["registered_at"].get<std::string>().size(), 20u);

    ASSERT_EQ(post("/account/links/minecraft", token,
                   {{"otp_code", linkCode("Card_main")}, {"account_type", "main"}})
                  .status,
              200);
    ASSERT_EQ(
        post("/account/links/minecraft", token, {{"otp_code", linkCode("Card_sub")}, {"account_type", "sub"}})
            .status,
        200);
    // The two game accounts get different amounts, so the 120 on the card below shows that it
    // counts the main account's points and not the sum of 127.
    ASSERT_EQ(post("/dev/accounts/carded/points", {}, {{"target", "main"}, {"amount", 120}}).status, 200);
    ASSERT_EQ(post("/dev/accounts/carded/points", {}, {{"target", "sub"}, {"amount", 7}}).status, 200);
    const auto guild = guildOf(token, "Card Club");
    const auto account = bare.json["card_number"].get<std::int64_t>();
    {
        Database side(dbPath.string());
        side.run(
            "INSERT INTO titles (name, icon_url) VALUES ('釣り名人', 'http://127.0.0.1:8790/t/fish.png')");
        const auto fish = side.lastInsertId();
        side.run("INSERT INTO titles (name) VALUES ('古参')");
        const auto veteran = side.lastInsertId();
        side.run("INSERT INTO account_titles (account_id, title_id, acquired_at)"
                 " VALUES (?, ?, '2024-01-01T00:00:00Z'), (?, ?, '2024-01-02T00:00:00Z')",
                 account, fish, account, veteran);
        // The slots are filled in reverse: the title made first goes to slot 2 and the other to
        // slot 1. The card has to list them by slot, not in the order of these rows.
        side.run("INSERT INTO equipped_titles (account_id, slot, title_id) VALUES (?, 2, ?), (?, 1, ?)",
                 account, fish, account, veteran);
    }
    const auto card = get("/account/profile-card", token).json;
    const auto head = get("/account/me", token).json["profile_card"]["head_image_url"];
    ASSERT_TRUE(head.is_string());
    // The card is compared as a whole; only values that cannot be known beforehand, such as the
    // title ids, are taken from the reply itself.
    EXPECT_EQ(card, Json({{"card_number", account},
                          {"mc_name", "Card_main"},
                          {"sub_mc_name", "Card_sub"},
                          {"points", 120},
                          {"head_image_url", head},
                          {"registered_at", bare.json["registered_at"]},
                          {"equipped_titles",
                           {{{"slot", 1},
                             {"title_id", card["equipped_titles"][0]["title_id"]},
                             {"name", "古参"},
                             {"icon_url", nullptr}},
                            {{"slot", 2},
                             {"title_id", card["equipped_titles"][1]["title_id"]},
                             {"name", "釣り名人"},
                             {"icon_url", "http://127.0.0.1:8790/t/fish.png"}}}},
                          {"guild", {{"name", "Card Club"}, {"role", "master"}}}}));

    // Other players see the same card, found by either game account in any letter case, with
    // the main account's name and the guild's id besides.
    const auto visitor = signIn("visitor");
    // Built from the owner's card, so what others see is the same but for the two additions.
    Json others = card;
    others["main_mc_name"] = "Card_main";
    others["guild"]["id"] = guild;
    EXPECT_EQ(get("/players/card_MAIN/profile-card", visitor).json, others);
    Json bySub = others;
    // Found by the sub account, the card carries that name as mc_name, while main_mc_name still
    // gives the main one.
    bySub["mc_name"] = "Card_sub";
    EXPECT_EQ(get("/players/Card_sub/profile-card", visitor).json, bySub);

    // By the Discord account linked through the local consent page.
    const auto url = post("/account/links/discord/authorize", token, Json::object()).json["authorize_url"];
    // The address is absolute, so its front is cut off to leave a path on this server. Opening the
    // page completes the link; no token goes with this request.
    ASSERT_EQ(get(url.get<std::string>().substr(base.size())).status, 200);
    const auto discordId = get("/account/me", token).json["discord"]["user_id"].get<std::string>();
    EXPECT_EQ(get("/players/by-discord/" + discordId + "/profile-card", visitor).json, others);

    // A name that travels as one encoded segment.
    const auto odd =
        post("/auth/sync", signIn("odd"), {{"udid", "fp-1"}}).json["account_id"].get<std::int64_t>();
    {
        // The link is written straight into the table to get a name with a slash and a blank in
        // it.
        Database side(dbPath.string());
        side.run("INSERT INTO minecraft_links (account_id, account_type, mc_uuid, mc_name, linked_at)"
                 " VALUES (?, 'sub', 'odd-uuid', 'A/B C', '2024-01-01T00:00:00Z')",
                 odd);
    }
    // The name arrives as one segment, since decoding comes after the split at slashes; this finds
    // the player A/B C.
    const auto oddCard = get("/players/A%2FB%20C/profile-card", visitor);
    ASSERT_EQ(oddCard.status, 200) << oddCard.body;
    EXPECT_EQ(oddCard.json["mc_name"], "A/B C");
    // With a sub account alone, its name fills both name fields, and the fields for the main
    // account, the head image and the guild are left out.
    EXPECT_EQ(oddCard.json["sub_mc_name"], "A/B C");
    EXPECT_FALSE(oddCard.json.contains("main_mc_name"));
    EXPECT_FALSE(oddCard.json.contains("head_image_url"));
    EXPECT_FALSE(oddCard.json.contains("guild"));

    // A name has to match in full: A/B is only the start of an existing name, and the blank after
    // Card_main is not trimmed. Names that are too long and Discord ids that make no sense get the
    // same answer as unknown players.
    for (const std::string &path :
         {std::string("/players/Nobody_here/profile-card"), std::string("/players/A%2FB/profile-card"),
          std::string("/players/Card_main%20/profile-card"), "/players/" + repeat("x", 65) + "/profile-card",
          std::string("/players/by-discord/12345/profile-card"),
          std::string("/players/by-discord/%27%20OR%20%271%27%3D%271/profile-card")}) {
        SCOPED_TRACE(path);
        const auto reply = get(path, visitor);
        expectError(reply, 404, "player_not_found");
        EXPECT_EQ(reply.json["message"], "プレイヤーが見つかりません");
    }
}

TEST_F(Guilds, SeededCommunityHasGuildsOfEveryKind)
{
    ASSERT_EQ(post("/dev/reset", {}, {{"seed", true}}).status, 200);
    const auto sakura = makeToken("seed-sakura");
    const auto mine = get("/guilds/mine", sakura).json["guild"];
    EXPECT_EQ(mine["name"], "さくら組");
    EXPECT_EQ(mine["role"], "master");
    EXPECT_EQ(mine["visibility"], "public");
    // Forty members are possible because the guild is public; a private one ends at ten.
    EXPECT_EQ(mine["member_count"], 40);
    ASSERT_EQ(mine["members"].size(), 40u);
    EXPECT_TRUE(mine["scores"].is_object());
    EXPECT_TRUE(mine["board"].is_string());
    int officers = 0, unnamed = 0;
    for (const auto &m : mine["members"]) {
        officers += m["role"] == "officer";
        unnamed += m["mc_name"].is_null();
    }
    EXPECT_GE(officers, 3);
    EXPECT_GE(unnamed, 1);
    const auto icon = get(iconPath(mine));
    EXPECT_EQ(icon.status, 200);
    // The first four bytes of every PNG file.
    EXPECT_EQ(icon.body.substr(0, 4), "\x89PNG");

    const auto kuro = get("/guilds/mine", makeToken("seed-kuro")).json["guild"];
    EXPECT_EQ(kuro["name"], "黒猫商会");
    EXPECT_EQ(kuro["visibility"], "private");
    // Ten is the limit of a private guild, which is why BLACKCAT below is refused as full although
    // the code is good.
    EXPECT_EQ(kuro["member_count"], 10);
    EXPECT_EQ(kuro["icon_url"], nullptr);

    const auto newcomer = signIn("newcomer");
    expectError(join(newcomer, "BLACKCAT"), 409, "guild_full");
    expectError(join(newcomer, "HANABATA"), 404, "invalid_invite_code");
    const auto list = get("/guilds", newcomer).json["guilds"];
    ASSERT_GE(list.size(), 6u);
    int listedIcons = 0;
    for (const auto &g : list)
        listedIcons += g["icon_url"].is_string();
    EXPECT_GT(listedIcons, 0);
    EXPECT_LT(listedIcons, static_cast<int>(list.size()));
    // The last entry has no scores, so the sorting must not treat null as a high total.
    EXPECT_TRUE(list.back()["scores"].is_null()) << "guilds without scores come last";
    const auto joined = join(newcomer, "SAKURA23");
    ASSERT_EQ(joined.status, 200) << joined.body;
    EXPECT_EQ(joined.json["guild"]["member_count"], 41);

    // Seeded players have Discord links, cards with titles, and a guild.
    const auto discordId = get("/account/me", sakura).json["discord"]["user_id"].get<std::string>();
    const auto card = get("/players/by-discord/" + discordId + "/profile-card", newcomer).json;
    EXPECT_EQ(card["mc_name"], "Sakura_mc");
    EXPECT_EQ(card["guild"], Json({{"name", "さくら組"}, {"role", "master"}, {"id", mine["id"]}}));
    EXPECT_GE(card["equipped_titles"].size(), 2u);
    // Looked up by the sub account, the card still names the main one.
    EXPECT_EQ(get("/players/KuroNeko_sub/profile-card", newcomer).json["main_mc_name"], "KuroNeko_zlr");
    const auto guest = get("/players/by-discord/401234567890124036/profile-card", newcomer).json;
    EXPECT_EQ(guest["guild"]["name"], "さくら組");
    // This seeded player has a guild but no game account, so the card has no name field.
    EXPECT_FALSE(guest.contains("mc_name"));

    // A reset keeps only the icons of the new seed.
    const auto before = iconFiles();
    ASSERT_EQ(post("/dev/reset", {}, {{"seed", true}}).status, 200);
    const auto after = iconFiles();
    EXPECT_EQ(after.size(), before.size());
    for (const auto &name : after)
        EXPECT_EQ(before.count(name), 0u) << name;
    // Without the seed there are no guilds, so no icon may remain.
    ASSERT_EQ(post("/dev/reset", {}, {{"seed", false}}).status, 200);
    EXPECT_TRUE(iconFiles().empty());
}

TEST_F(Guilds, UpgradeFromTheSchemaBeforeGuildIconsKeepsGuilds)
{
    // The running server has to let go of the database before the file is removed and replaced.
    stopServer();
    std::filesystem::remove(dbPath);
    std::int64_t guild = 0;
    {
        Database db(dbPath.string());
        // Stops after the third schema step, the state before guild icons. The rows are written
        // with the columns of that time, without an icon.
        migrate(db, 3);
        // Marks the file as seeded, so that it is not filled with the seed data when the server
        // opens it.
        db.run("INSERT INTO meta (key, value) VALUES ('seeded', '1')");
        db.run("INSERT INTO accounts (uid, created_at) VALUES ('old-master', '2024-01-01T00:00:00Z')");
        const auto account = db.lastInsertId();
        db.run("INSERT INTO guilds (name, detail, board, visibility, formed_at)"
               " VALUES ('古いギルド', NULL, '昔の掲示', 'private', '2024-01-01T00:00:00Z')");
        guild = db.lastInsertId();
        db.run("INSERT INTO guild_members (guild_id, account_id, role, joined_at)"
               " VALUES (?, ?, 'master', '2024-01-02T00:00:00Z')",
               guild, account);
    }
    startServer(true);
    const auto token = makeToken("old-master");
    const auto old = get("/guilds/mine", token).json["guild"];
    EXPECT_EQ(old["id"], guild);
    EXPECT_EQ(old["name"], "古いギルド");
    EXPECT_EQ(old["board"], "昔の掲示");
    // What the old schema did not know reads as null: no icon and no scores.
    EXPECT_EQ(old["icon_url"], nullptr);
    EXPECT_EQ(old["scores"], nullptr);
    EXPECT_EQ(old["members"].size(), 1u);
    // The upgraded guild has to work with the newer parts too, so an invite is made and an icon is
    // uploaded.
    EXPECT_EQ(invite(token, guild).size(), 8u);
    EXPECT_EQ(form("PATCH", "/guilds/" + std::to_string(guild), token, {iconPart(pngIcon())}).status, 200);
}

TEST_F(Guilds, EveryGuildEndpointNeedsAValidTokenOfAnAccountInGoodStanding)
{
    // The ids and codes need not exist: the account is checked before anything is looked up, so
    // the answers below are about the token and not about the guild. A new guild route that needs
    // an account belongs in this list.
    const std::vector<std::pair<const char *, const char *>> endpoints = {
        {"GET", "/guilds/mine"},
        {"GET", "/guilds?q=a"},
        {"POST", "/guilds"},
        {"POST", "/guilds/join-by-code"},
        {"GET", "/guilds/1"},
        {"PATCH", "/guilds/1"},
        {"DELETE", "/guilds/1"},
        {"GET", "/guilds/1/members"},
        {"PUT", "/guilds/1/board"},
        {"GET", "/guilds/1/invites"},
        {"POST", "/guilds/1/invites"},
        {"DELETE", "/guilds/1/invites/ABCDEFGH"},
        {"DELETE", "/guilds/1/members/2"},
        {"PATCH", "/guilds/1/members/2"},
        {"POST", "/guilds/1/leave"},
        {"GET", "/account/profile-card"},
        {"GET", "/players/Steve/profile-card"},
        {"GET", "/players/by-discord/1/profile-card"},
    };
    // Signed in first and banned afterwards, so the token itself is valid and only the standing of
    // the account is at fault.
    const auto banned = signIn("guild-banned");
    ASSERT_EQ(post("/dev/accounts/guild-banned/ban", {}, Json::object()).status, 200);
    for (const auto &[method, path] : endpoints) {
        SCOPED_TRACE(std::string(method) + " " + path);
        // A body of {} would be refused as a form by some of these routes. Getting 401 shows that
        // the token is checked before the body.
        expectError(request(method, path, {}, "{}"), 401, "unauthorized");
        // An exp of 1000 is a time in 1970, so this token has long expired; it gets the same
        // answer as no token.
        expectError(request(method, path, makeToken("x", {{"exp", 1000}}), "{}"), 401, "unauthorized");
        // A banned account is recognized, so it gets 403 with a code of its own and not 401.
        expectError(request(method, path, banned, "{}"), 403, "banned");
    }
}

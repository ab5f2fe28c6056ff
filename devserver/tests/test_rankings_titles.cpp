/*
 * Runs the ranking and title endpoints over HTTP on the server that ServerTest provides, and
 * compares what they answer with exact JSON. A test sets up its state through the /dev control
 * endpoints, or by writing rows straight into the database file, then reads it back with a
 * player's token. Control calls name the account by uid and player calls by token, so an account
 * has to exist, by sign-in or seed, before its activity or titles are set. The upgrade test works
 * the other way round: it stops the server, builds an older database and starts the server on it.
 */
#include "ServerFixture.h"

#include "Database.h"
#include "Migrations.h"

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace {

using Places = std::vector<std::pair<std::int64_t, std::string>>;

// (rank, name) of every row, in the order of the reply.
Places places(const Json &rankings, const char *nameKey)
{
    // The rows are not sorted here, so a comparison with the result also checks the order of the
    // reply. A rank or name of the wrong JSON type makes get throw, which fails the test.
    Places out;
    for (const auto &row : rankings)
        out.emplace_back(row["rank"].get<std::int64_t>(), row[nameKey].get<std::string>());
    return out;
}

// Keeps the order of the list, which carries meaning for callers: category and date order for
// owned titles, slot order for worn ones.
std::vector<std::string> titleNames(const Json &titles, const char *key = "name")
{
    std::vector<std::string> out;
    for (const auto &t : titles)
        out.push_back(t[key].get<std::string>());
    return out;
}

} // namespace

// The helpers that return a value check with EXPECT, because a fatal ASSERT needs a function
// returning void. A failed setup step is therefore reported, but the test runs on with what came
// back.
class RankingsAndTitles : public ServerTest
{
protected:
    // Signs in and links a game account of that name (as main or sub) when one is given.
    std::string player(const std::string &uid, const std::string &mcName = {},
                       const std::string &type = "main", const std::string &mcUuid = {})
    {
        // Signing in comes first because the link request needs the account's token. With an empty
        // mcName the account stays without a game account, a case the rankings have to leave out.
        const auto token = signIn(uid);
        if (!mcName.empty()) {
            const auto linked = post("/account/links/minecraft", token,
                                     {{"otp_code", linkCode(mcName, mcUuid)}, {"account_type", type}});
            EXPECT_EQ(linked.status, 200) << linked.body;
        }
        return token;
    }

    Json rankings(const std::string &kind, const std::string &token, const std::string &page = {})
    {
        // Without a page the parameter is left off entirely. That differs from an empty "?page=",
        // which the server refuses with 400, so requests for that case are built by hand in
        // PlacesRunOnAcrossPages.
        const auto reply = get("/rankings/" + kind + (page.empty() ? "" : "?page=" + page), token);
        EXPECT_EQ(reply.status, 200) << reply.body;
        EXPECT_TRUE(reply.json.contains("has_next")) << reply.body;
        return reply.json["rankings"];
    }

    Reply setActivity(const std::string &uid, const Json &body)
    {
        // The control endpoint is called without a token; the account is named by the uid in the
        // path.
        return request("PUT", "/dev/accounts/" + uid + "/activity", {}, body.dump());
    }

    Reply grant(const std::string &uid, const Json &body)
    {
        // Returns the reply unchecked so that refusals can be tested as well; granted below is the
        // variant for setup steps that have to succeed.
        return post("/dev/accounts/" + uid + "/titles", {}, body);
    }

    // Grants a title by name and category and answers its id.
    std::int64_t granted(const std::string &uid, const std::string &name, const std::string &category,
                         const std::string &acquiredAt = {})
    {
        // The date is left out when none is given, since an empty string would still be sent as a
        // value for acquired_at.
        Json body = {{"name", name}, {"category", category}};
        if (!acquiredAt.empty())
            body["acquired_at"] = acquiredAt;
        const auto reply = grant(uid, body);
        EXPECT_EQ(reply.status, 200) << reply.body;
        // An error object without an id gives 0 here instead of an exception, so the failed status
        // above stays the reported cause.
        return reply.json.value("id", std::int64_t{0});
    }

    Reply equip(const std::string &token, const std::string &body)
    {
        // Takes the body as text, not as Json, so a test can send exactly the bytes it wants, such
        // as an integer beyond the signed 64-bit range.
        return request("PUT", "/account/profile-card/titles", token, body);
    }

    Json card(const std::string &token)
    {
        // Reads the card anew from the server, which shows what was stored and not just what the
        // last equip call answered.
        return get("/account/profile-card", token).json["equipped_titles"];
    }

    // Adds a guild straight to the database, with scores when a total is given.
    std::int64_t addGuild(const std::string &name, const char *visibility, std::optional<double> total)
    {
        // This is a second connection to the database file of the running server. The guild's id
        // has to be fetched before the scores are inserted, as a later insert may change the last
        // id. Without a total no guild_scores row is written, which is what makes a guild
        // unscored. The total is independent of the fixed parts: they add up to 150.5 whatever
        // total is passed.
        Database side(dbPath.string());
        side.run("INSERT INTO guilds (name, visibility, formed_at) VALUES (?, ?, '2024-01-01T00:00:00Z')",
                 name, visibility);
        const auto id = side.lastInsertId();
        if (total)
            side.run("INSERT INTO guild_scores (guild_id, total, size, safety, activity, history, economy,"
                     " updated_at) VALUES (?, ?, 10, 20.5, 30, 40, 50, '2024-01-01T00:00:00Z')",
                     id, *total);
        return id;
    }
};

TEST_F(RankingsAndTitles, GuildRankingListsScoredPublicGuildsAndTiesShareAPlace)
{
    const auto token = signIn("guild-viewer");
    // With no guilds at all the reply still carries an empty array, not null.
    EXPECT_EQ(rankings("guild", token), Json::array());

    // "beta" goes in before "Alpha" with the same total, so the expected order of the two cannot
    // come from insertion. "secret" has the highest total, 99, and would take first place if
    // private guilds were listed.
    addGuild("beta", "public", 80);
    addGuild("Alpha", "public", 80);
    const auto best = addGuild("gamma", "public", 90);
    addGuild("delta", "public", 70.5);
    addGuild("secret", "private", 99);
    addGuild("unscored", "public", std::nullopt);

    const auto list = rankings("guild", token);
    // A place is one more than the number of guilds with a higher score: 90 gives 1, both 80s give
    // 2, and 70.5 gives 4 because three guilds are ahead of it.
    EXPECT_EQ(places(list, "name"), (Places{{1, "gamma"}, {2, "Alpha"}, {2, "beta"}, {4, "delta"}}));
    // The whole row is compared, so an added or missing field fails the test. A guild without an
    // icon has icon_url as null, not as an absent key.
    EXPECT_EQ(list[0], Json({{"rank", 1},
                             {"guild_id", best},
                             {"name", "gamma"},
                             {"icon_url", nullptr},
                             {"score", 90.0},
                             {"scores",
                              {{"size", 10.0},
                               {"safety", 20.5},
                               {"activity", 30.0},
                               {"history", 40.0},
                               {"economy", 50.0}}}}));
    EXPECT_EQ(list, rankings("guild", token)) << "the same order every time";
}

TEST_F(RankingsAndTitles, PlacesRunOnAcrossPages)
{
    const auto token = signIn("pager");
    // Makes 52 guilds: one at 100, fifty at 50 and one at 10. With 50 rows to a page, the run of
    // ties crosses the page border.
    addGuild("top", "public", 100);
    for (int i = 0; i < 50; ++i) {
        char name[16];
        // The two-digit padding makes name order equal number order; without it "tie 10" would
        // sort before "tie 2" and the names expected at the border would be wrong.
        std::snprintf(name, sizeof name, "tie %02d", i);
        addGuild(name, "public", 50);
    }
    addGuild("last", "public", 10);

    const auto first = get("/rankings/guild", token).json;
    EXPECT_EQ(first["has_next"], true);
    // Has to be fatal, because the lines below index up to row 49. Page one holds "top" and then
    // "tie 00" to "tie 48".
    ASSERT_EQ(first["rankings"].size(), 50u);
    EXPECT_EQ(first["rankings"][0]["rank"], 1);
    EXPECT_EQ(first["rankings"][49]["name"], "tie 48");
    EXPECT_EQ(first["rankings"][49]["rank"], 2);
    EXPECT_EQ(first, get("/rankings/guild?page=1", token).json);

    const auto second = get("/rankings/guild?page=2", token).json;
    EXPECT_EQ(second["has_next"], false);
    // Places count over the whole list, not per page. "tie 49" opens page two but keeps place 2,
    // and "last" has 51 guilds ahead of it, so it gets 52.
    EXPECT_EQ(places(second["rankings"], "name"), (Places{{2, "tie 49"}, {52, "last"}}));
    // A page past the end is a normal, empty answer, unlike the page values below, which are
    // refused.
    EXPECT_EQ(get("/rankings/guild?page=3", token).json,
              Json({{"rankings", Json::array()}, {"has_next", false}}));

    for (const char *kind : {"guild", "point", "tc", "vc"}) {
        // The value 99999999 is a well-formed number and still a validation error, so the page has
        // an upper bound as well as a lower one.
        for (const char *page : {"0", "-1", "x", "", "1.5", "99999999"}) {
            SCOPED_TRACE(std::string(kind) + " page=" + page);
            expectError(get(std::string("/rankings/") + kind + "?page=" + page, token), 400, "validation");
        }
    }
}

TEST_F(RankingsAndTitles, PointRankingRanksEveryGameAccountByItsOwnBalance)
{
    // One player owns both a main and a sub account here, and each of them must appear as a row of
    // its own with its own balance.
    const auto viewer = player("rich-one", "Rich_one", "main", "00000000-0000-4000-8000-000000000001");
    player("rich-one", "Rich_alt", "sub", "00000000-0000-4000-8000-000000000002");
    player("rich-two", "beta_b");
    player("rich-zero", "Zero_z");
    player("rich-debt", "Debt_d");
    signIn("rich-unlinked");
    // The ASSERT inside the lambda returns from the lambda, not from the test, so a failed booking
    // is reported and the following ones still run.
    const auto book = [&](const char *uid, const char *target, int amount) {
        ASSERT_EQ(post(std::string("/dev/accounts/") + uid + "/points", {},
                       {{"target", target}, {"amount", amount}})
                      .status,
                  200);
    };
    // Final balances are Rich_one 500, Rich_alt 300, beta_b 300, Zero_z 0 and Debt_d -50, with 900
    // on an account that has no game account. The last three must not be listed: a row needs a
    // balance above zero and a linked name.
    book("rich-one", "main", 500);
    book("rich-one", "sub", 300);
    book("rich-two", "main", 300);
    book("rich-zero", "main", 100);
    book("rich-zero", "main", -100);
    book("rich-debt", "main", -50);
    book("rich-unlinked", "main", 900);

    const auto list = rankings("point", viewer);
    // The tie at 300 is ordered by name without regard to case: "beta_b" precedes "Rich_alt",
    // although an uppercase R sorts before a lowercase b in plain byte order.
    EXPECT_EQ(places(list, "mc_name"), (Places{{1, "Rich_one"}, {2, "beta_b"}, {2, "Rich_alt"}}));
    EXPECT_EQ(list[2], Json({{"rank", 2},
                             {"mc_name", "Rich_alt"},
                             {"mc_uuid", "00000000-0000-4000-8000-000000000002"},
                             {"points", 300}}));
}

TEST_F(RankingsAndTitles, ActivityRankingsFollowTheScoresSetThroughTheControlApi)
{
    const auto viewer = player("chatty", "Chatty");
    player("quiet", "quiet_q");
    player("sub-only", "SubOnly", "sub", "00000000-0000-4000-8000-0000000000aa");
    signIn("no-game");
    player("voice", "Voice_v");

    // Either score alone; the other keeps its value.
    const auto first = setActivity("chatty", {{"text_chat", 300}});
    ASSERT_EQ(first.status, 200) << first.body;
    // A score that was never set is reported as 0.
    EXPECT_EQ(first.json, Json({{"text_chat", 300}, {"voice_chat", 0}}));
    EXPECT_EQ(setActivity("chatty", {{"voice_chat", 50}}).json,
              Json({{"text_chat", 300}, {"voice_chat", 50}}));
    // Each row covers one case: a tie with Chatty, a player with just a sub account, a high score
    // without a game account, and a voice score alone, which leaves the text score at 0.
    for (const auto &[uid, body] : std::vector<std::pair<std::string, Json>>{
             {"quiet", {{"text_chat", 300}, {"voice_chat", 0}}},
             {"sub-only", {{"text_chat", 120}, {"voice_chat", 80}}},
             {"no-game", {{"text_chat", 999}, {"voice_chat", 999}}},
             {"voice", {{"voice_chat", 400}}},
         }) {
        ASSERT_EQ(setActivity(uid, body).status, 200) << uid;
    }

    const auto text = rankings("tc", viewer);
    // Two players at 300 share place 1, so the 120 of SubOnly comes third. Voice_v has no text
    // score and no-game has no name to show, so neither is listed.
    EXPECT_EQ(places(text, "mc_name"), (Places{{1, "Chatty"}, {1, "quiet_q"}, {3, "SubOnly"}}));
    EXPECT_EQ(text[2], Json({{"rank", 3},
                             {"mc_name", "SubOnly"},
                             {"mc_uuid", "00000000-0000-4000-8000-0000000000aa"},
                             {"score", 120}}));
    EXPECT_EQ(places(rankings("vc", viewer), "mc_name"),
              (Places{{1, "Voice_v"}, {2, "SubOnly"}, {3, "Chatty"}}));

    // A score of 0 leaves the list.
    ASSERT_EQ(setActivity("quiet", {{"text_chat", 0}}).status, 200);
    // With quiet_q gone, one player is ahead of SubOnly, which moves from place 3 to place 2.
    EXPECT_EQ(places(rankings("tc", viewer), "mc_name"), (Places{{1, "Chatty"}, {2, "SubOnly"}}));

    // An empty object is refused because a request has to set at least one score. A null is
    // refused too; it does not mean "leave this score as it is", which is said by leaving out the
    // key.
    for (const Json &bad :
         {Json::object(), Json{{"text_chat", -1}}, Json{{"voice_chat", 1000000001}}, Json{{"text_chat", 1.5}},
          Json{{"voice_chat", "3"}}, Json{{"text_chat", nullptr}}}) {
        SCOPED_TRACE(bad.dump());
        expectError(setActivity("chatty", bad), 400, "validation");
    }
    expectError(setActivity("nobody-here", {{"text_chat", 1}}), 404, "account_not_found");
    EXPECT_EQ(setActivity("chatty", {{"voice_chat", 1}}).json, Json({{"text_chat", 300}, {"voice_chat", 1}}))
        << "refusals changed nothing";
}

TEST_F(RankingsAndTitles, SeededRankingsShowTheCommunityInOrder)
{
    ASSERT_EQ(post("/dev/reset", {}, {{"seed", true}}).status, 200);
    // The seed has already created this account, so a token for its uid is enough and no sign-in
    // is made.
    const auto token = makeToken("seed-mint");

    const auto guilds = rankings("guild", token);
    EXPECT_EQ(places(guilds, "name"), (Places{{1, "ダイヤ探検隊"},
                                              {2, "さくら組"},
                                              {3, "レッドストーン研究所"},
                                              {4, "海底神殿攻略部"},
                                              {5, "Builders United"}}));
    for (const auto &g : guilds) {
        EXPECT_TRUE(g["scores"].is_object());
        // The score in the ranking and the total on the guild's own page must be the same number.
        EXPECT_EQ(g["score"],
                  get("/guilds/" + std::to_string(g["guild_id"].get<int>()), token).json["scores"]["total"]);
    }

    const auto text = places(rankings("tc", token), "mc_name");
    // Only the leading places are pinned, so further seeded players with lower scores may follow.
    // The size check guards the iterator arithmetic below, which would run past the end of a
    // shorter list.
    ASSERT_GE(text.size(), 5u);
    EXPECT_EQ(Places(text.begin(), text.begin() + 5), (Places{{1, "mint_tea"},
                                                              {2, "hanabi_0721"},
                                                              {2, "Sakura_mc"},
                                                              {4, "Alex_builder"},
                                                              {5, "Momiji_kaede"}}));
    const auto voice = places(rankings("vc", token), "mc_name");
    ASSERT_GE(voice.size(), 4u);
    EXPECT_EQ(Places(voice.begin(), voice.begin() + 4),
              (Places{{1, "KuroNeko_zlr"}, {2, "Tofu_Miner"}, {3, "Dia_captain"}, {3, "Sakura_mc"}}));
    for (const auto &[rank, name] : voice)
        EXPECT_NE(name, "mint_tea") << "no voice activity, no place";

    // The rich list runs over two pages; places and balances only go one way.
    auto points = rankings("point", token);
    for (const auto &row : rankings("point", token, "2"))
        points.push_back(row);
    ASSERT_GT(points.size(), 50u);
    EXPECT_EQ(points[0]["mc_name"], "Sakura_mc");
    EXPECT_EQ(points[0]["points"],
              get("/points/balance?target=main", makeToken("seed-sakura")).json["points"]);
    // Starts at 1 because each row is compared with the one before it. An equal balance must
    // repeat the previous place, and a lower one must take its position in the list: 900, 500,
    // 500, 300 would give 1, 2, 2, 4.
    for (size_t i = 1; i < points.size(); ++i) {
        SCOPED_TRACE(points[i].dump());
        const auto value = points[i]["points"].get<std::int64_t>();
        const auto previous = points[i - 1]["points"].get<std::int64_t>();
        EXPECT_LE(value, previous);
        EXPECT_EQ(points[i]["rank"].get<std::int64_t>(), value == previous
                                                             ? points[i - 1]["rank"].get<std::int64_t>()
                                                             : static_cast<std::int64_t>(i + 1));
    }
}

TEST_F(RankingsAndTitles, TitlesComeByCategoryNewestFirst)
{
    const auto token = signIn("titled");
    EXPECT_EQ(get("/account/titles", token).json, Json({{"titles", Json::array()}}));

    // The grants are made in an order unlike the expected reply, and the older achievement goes in
    // before the newer one, so neither order can come from insertion.
    granted("titled", "Other", "other", "2024-03-01T00:00:00Z");
    granted("titled", "Older feat", "achievement", "2024-01-01T00:00:00Z");
    // Given with an offset on purpose: 09:00 at +09:00 is midnight UTC, and the reply below must
    // show 2024-02-01T00:00:00Z.
    const auto newer = granted("titled", "Newer feat", "achievement", "2024-02-01T09:00:00+09:00");
    granted("titled", "Staff", "role");
    granted("titled", "Guild of the month", "monthly_guild");
    granted("titled", "Richest of the month", "monthly_point");
    granted("titled", "Festival", "event");

    const auto titles = get("/account/titles", token).json["titles"];
    // Categories come in a fixed order, not an alphabetical one. "event" has no place in that
    // order and follows after "other" instead of being dropped.
    EXPECT_EQ(titleNames(titles),
              (std::vector<std::string>{"Newer feat", "Older feat", "Guild of the month",
                                        "Richest of the month", "Staff", "Other", "Festival"}));
    EXPECT_EQ(titles[0], Json({{"id", newer},
                               {"name", "Newer feat"},
                               {"category", "achievement"},
                               {"icon_url", nullptr},
                               {"acquired_at", "2024-02-01T00:00:00Z"}}));

    // Granting again keeps the first date; another player gets the same title by its id.
    const auto again = grant("titled", {{"name", "Newer feat"}, {"category", "achievement"}});
    // Name and category together find the title that exists, so the second grant answers the same
    // id and creates no new title.
    EXPECT_EQ(again.json["granted"], false);
    EXPECT_EQ(again.json["id"], newer);
    EXPECT_EQ(again.json["acquired_at"], "2024-02-01T00:00:00Z");
    signIn("titled-too");
    const auto shared = grant("titled-too", {{"title_id", newer}});
    EXPECT_EQ(shared.json["granted"], true);
    EXPECT_EQ(shared.json["name"], "Newer feat");
    // Still the seven from the start: the repeated grant added no row, and the grant to the other
    // player did not touch this list.
    EXPECT_EQ(get("/account/titles", token).json["titles"].size(), 7u);

    struct Row
    {
        Json body;
        int status;
        const char *code;
    };
    // A title is named either by title_id alone or by name with an optional category; mixing the
    // two forms is refused even when the id exists. A well-formed id that matches no title is 404,
    // while one of the wrong type is 400.
    const std::vector<Row> rows = {
        {Json::object(), 400, "validation"},
        {{{"title_id", newer}, {"name", "Both"}}, 400, "validation"},
        {{{"title_id", newer}, {"category", "role"}}, 400, "validation"},
        {{{"name", "x"}, {"category", "Bad-Cat"}}, 400, "validation"},
        {{{"name", "x"}, {"category", ""}}, 400, "validation"},
        {{{"name", "  "}}, 400, "validation"},
        {{{"name", "x"}, {"acquired_at", "yesterday"}}, 400, "validation"},
        {{{"title_id", "1"}}, 400, "validation"},
        {{{"title_id", 999999}}, 404, "not_found"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.body.dump());
        expectError(grant("titled", row.body), row.status, row.code);
    }
    expectError(grant("nobody-here", {{"name", "x"}}), 404, "account_not_found");
    EXPECT_EQ(get("/account/titles", token).json["titles"].size(), 7u);
}

TEST_F(RankingsAndTitles, TwoOwnedTitlesGoOnTheCardInTheOrderSent)
{
    const auto token = player("equipper", "Equip_er");
    const auto a = granted("equipper", "A", "achievement");
    const auto b = granted("equipper", "B", "role");
    const auto c = granted("equipper", "C", "other");
    signIn("someone-else");
    // This title exists but belongs to another account, which lets the refusals below tell "not
    // owned" apart from "does not exist".
    const auto foreign = granted("someone-else", "Not mine", "other");

    // Sent as b, a, the reverse of the order in which they were granted, so the slots can only
    // follow the request.
    const auto set = equip(token, Json{{"title_ids", {b, a}}}.dump());
    ASSERT_EQ(set.status, 200) << set.body;
    const Json worn = {{{"slot", 1}, {"title_id", b}, {"name", "B"}, {"icon_url", nullptr}},
                       {{"slot", 2}, {"title_id", a}, {"name", "A"}, {"icon_url", nullptr}}};
    EXPECT_EQ(set.json, Json({{"equipped_titles", worn}}));
    EXPECT_EQ(card(token), worn);
    // Another player looking up the game name must see the same slots as the owner does.
    EXPECT_EQ(get("/players/Equip_er/profile-card", signIn("visitor")).json["equipped_titles"], worn);
    const auto me = get("/account/me", token).json["equipped_titles"];
    EXPECT_EQ(titleNames(me), (std::vector<std::string>{"B", "A"}));

    // Refusals change nothing.
    struct Row
    {
        std::string body;
        int status;
        const char *code;
    };
    // Builds well-formed bodies from a list of ids, and an empty list gives an empty array. The
    // malformed bodies below are written out as raw text.
    const auto ids = [](const std::vector<std::int64_t> &list) { return Json{{"title_ids", list}}.dump(); };
    // An id owned by someone else gets the same 404 as an unknown one. The huge number is the
    // largest unsigned 64-bit value; it is a valid JSON integer, so it counts as a title that is
    // not found and not as a malformed request, unlike 1.5 or "2".
    const std::vector<Row> rows = {
        {ids({a, b, c}), 400, "validation"},
        {ids({a, a}), 400, "validation"},
        {ids({a, foreign}), 404, "not_found"},
        {ids({999999}), 404, "not_found"},
        {R"({"title_ids":[18446744073709551615]})", 404, "not_found"},
        {R"({"title_ids":[1, "2"]})", 400, "validation"},
        {R"({"title_ids":[1.5]})", 400, "validation"},
        {R"({"title_ids":"1"})", 400, "validation"},
        {R"({"title_ids":null})", 400, "validation"},
        {"{}", 400, "validation"},
        {"[]", 400, "validation"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.body);
        expectError(equip(token, row.body), row.status, row.code);
    }
    const auto third = equip(token, ids({a, b, c}));
    EXPECT_EQ(third.json["message"], "称号は最大2つまで設定できます");
    EXPECT_EQ(card(token), worn);

    // Each request replaces the whole card: sending c alone removes both earlier titles, and an
    // empty list clears it.
    EXPECT_EQ(titleNames(equip(token, ids({c})).json["equipped_titles"]), (std::vector<std::string>{"C"}));
    EXPECT_EQ(equip(token, ids({})).json, Json({{"equipped_titles", Json::array()}}));
    EXPECT_EQ(card(token), Json::array());

    // A title taken away leaves the card; the one behind it moves up to the first slot.
    ASSERT_EQ(equip(token, ids({a, b})).status, 200);
    // The title a sits in slot 1 and b in slot 2, so taking a away must renumber b to slot 1 and
    // not leave a gap.
    const auto taken = request("DELETE", "/dev/accounts/equipper/titles/" + std::to_string(a), {}, "{}");
    ASSERT_EQ(taken.status, 200) << taken.body;
    const Json left = {{{"slot", 1}, {"title_id", b}, {"name", "B"}, {"icon_url", nullptr}}};
    EXPECT_EQ(taken.json["equipped_titles"], left);
    EXPECT_EQ(card(token), left);
    EXPECT_EQ(titleNames(get("/account/titles", token).json["titles"]), (std::vector<std::string>{"B", "C"}));
    // Once taken away, the title counts as not owned: it can be neither removed a second time nor
    // equipped.
    expectError(request("DELETE", "/dev/accounts/equipper/titles/" + std::to_string(a), {}, "{}"), 404,
                "not_found");
    expectError(equip(token, ids({a})), 404, "not_found");
}

TEST_F(RankingsAndTitles, SeededPlayersOwnTitlesOfEveryCategoryAndWearAtMostTwo)
{
    ASSERT_EQ(post("/dev/reset", {}, {{"seed", true}}).status, 200);
    const std::set<std::string> every = {"achievement", "monthly_guild", "monthly_point", "role", "other"};
    std::map<std::string, std::vector<std::string>> worn;
    for (const char *uid : {"seed-sakura", "seed-kuro", "seed-alex", "seed-mint", "seed-tofu", "seed-hana"}) {
        SCOPED_TRACE(uid);
        const auto token = makeToken(uid);
        const auto owned = get("/account/titles", token).json["titles"];
        std::set<std::int64_t> ownedIds;
        std::set<std::string> categories;
        for (const auto &t : owned) {
            ownedIds.insert(t["id"].get<std::int64_t>());
            categories.insert(t["category"].get<std::string>());
        }
        // These three accounts must own exactly the five categories above, neither fewer nor
        // others. For the remaining accounts just the wearing rules are checked.
        const std::set<std::string> everyCategory = {"seed-sakura", "seed-kuro", "seed-mint"};
        if (everyCategory.count(uid)) {
            EXPECT_EQ(categories, every);
        }
        const auto equipped = card(token);
        EXPECT_LE(equipped.size(), 2u);
        for (const auto &t : equipped)
            EXPECT_EQ(ownedIds.count(t["title_id"].get<std::int64_t>()), 1u) << t.dump();
        worn[uid] = titleNames(equipped);
    }
    // The comparison is on a vector, so the slot order counts too.
    EXPECT_EQ(worn["seed-sakura"], (std::vector<std::string>{"建築王", "月間富豪1位"}));
    EXPECT_EQ(worn["seed-mint"].size(), 1u);
    EXPECT_TRUE(worn["seed-tofu"].empty());
}

TEST_F(RankingsAndTitles, UpgradeKeepsTitlesAndDropsWhatACardCannotWear)
{
    // The server is stopped before its database file is removed and rebuilt, so that it does not
    // work on the file meanwhile.
    stopServer();
    std::filesystem::remove(dbPath);
    std::int64_t owned[3] = {};
    {
        // The file as a devserver with three title slots and no categories left it.
        Database db(dbPath.string());
        // Stops at schema 6, so the later migration steps run on filled tables when the server
        // starts. The enclosing block closes this connection before then.
        migrate(db, 6);
        db.run("INSERT INTO meta (key, value) VALUES ('seeded', '1')");
        db.run("INSERT INTO accounts (uid, created_at) VALUES ('old-titled', '2024-01-01T00:00:00Z')");
        const auto account = db.lastInsertId();
        // All three titles share one name and differ by id alone, so the upgrade must not merge
        // them; the size check below expects three.
        for (auto &id : owned) {
            db.run("INSERT INTO titles (name) VALUES ('old title')");
            id = db.lastInsertId();
            db.run("INSERT INTO account_titles (account_id, title_id, acquired_at)"
                   " VALUES (?, ?, '2024-01-02T00:00:00Z')",
                   account, id);
        }
        // This title is put in slot 1 without an account_titles row, so it is worn but not owned.
        db.run("INSERT INTO titles (name) VALUES ('never earned')");
        const auto notOwned = db.lastInsertId();
        // Slot 1 holds the title that is not owned, slot 2 an owned one, and slot 3 an owned one
        // in a slot beyond the two that a card now has.
        db.run(
            "INSERT INTO equipped_titles (account_id, slot, title_id) VALUES (?, 1, ?), (?, 2, ?), (?, 3, ?)",
            account, notOwned, account, owned[1], account, owned[2]);
    }
    startServer();
    {
        Database db(dbPath.string());
        EXPECT_EQ(db.userVersion(), latestSchemaVersion());
    }
    const auto token = makeToken("old-titled");
    const auto titles = get("/account/titles", token).json["titles"];
    ASSERT_EQ(titles.size(), 3u);
    for (const auto &t : titles)
        EXPECT_EQ(t["category"], "other");
    // Slots 1 and 3 are dropped for those two reasons. The survivor keeps slot 2; the upgrade does
    // not move it up, unlike the removal of a title through the control endpoint.
    EXPECT_EQ(card(token),
              Json({{{"slot", 2}, {"title_id", owned[1]}, {"name", "old title"}, {"icon_url", nullptr}}}));
    // The title that lost its slot 3 is still owned, so it can be worn again.
    ASSERT_EQ(equip(token, Json{{"title_ids", {owned[2], owned[0]}}}.dump()).status, 200);
    EXPECT_EQ(card(token).size(), 2u);
    EXPECT_EQ(setActivity("old-titled", {{"text_chat", 5}}).status, 200);
}

TEST_F(RankingsAndTitles, EveryEndpointNeedsAValidTokenOfAnAccountInGoodStanding)
{
    const std::vector<std::pair<const char *, const char *>> endpoints = {
        {"GET", "/rankings/guild"}, {"GET", "/rankings/point"}, {"GET", "/rankings/tc"},
        {"GET", "/rankings/vc"},    {"GET", "/account/titles"}, {"PUT", "/account/profile-card/titles"},
    };
    // The token is issued before the ban, so the 403 below shows that the standing of the account
    // is checked on each request and not just at sign-in.
    const auto banned = signIn("ranked-banned");
    ASSERT_EQ(post("/dev/accounts/ranked-banned/ban", {}, Json::object()).status, 200);
    // One body serves all endpoints, and only the PUT has a use for it. Being valid there, it
    // leaves the token as the sole reason for refusal. The exp of 1000 is a time in 1970, so that
    // token has long expired.
    for (const auto &[method, path] : endpoints) {
        SCOPED_TRACE(std::string(method) + " " + path);
        expectError(request(method, path, {}, R"({"title_ids":[]})"), 401, "unauthorized");
        expectError(request(method, path, makeToken("x", {{"exp", 1000}}), R"({"title_ids":[]})"), 401,
                    "unauthorized");
        expectError(request(method, path, banned, R"({"title_ids":[]})"), 403, "banned");
    }
}

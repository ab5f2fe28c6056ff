/*
 * Exercises the `/trades` endpoints through requests and compares status codes and JSON bodies
 * with what a client should see. The fixture's helpers post, list, close and star requests, and
 * most tests follow one path: create players, post a few trades, keep the returned ids, then
 * compare them with the order in which the board lists them. That order is newest first, so the
 * sequence of the `trade` calls decides the expected lists. Exact sizes and id lists also rely on
 * a board that holds nothing but what the test posted, except where the seeded data is loaded. The
 * last test calls the search key function directly, without any request.
 */
#include "CommunityFixture.h"

#include "Trades.h"

#include <set>

namespace {

// A request body as the client writes it: these five keys in this order.
std::string tradeBody(const std::string &offerItem, const Json &offerQty, const std::string &wantItem,
                      const Json &wantQty, const std::string &note = "")
{
    // Each value passes through `dump()`, which does the quoting and escaping, so a line break or
    // quote in an item still gives well-formed JSON. Quantities are `Json` rather than integers so
    // that a test can send a wrong type: `"3"` is written as `"offer_qty":"3"` and `nullptr` as
    // `null`.
    return R"({"offer_item":)" + Json(offerItem).dump() + R"(,"offer_qty":)" + offerQty.dump()
           + R"(,"want_item":)" + Json(wantItem).dump() + R"(,"want_qty":)" + wantQty.dump() + R"(,"note":)"
           + Json(note).dump() + "}";
}

} // namespace

class Trades : public CommunityTest
{
protected:
    // Posts a one-for-one request and returns its id. The checks here must be `EXPECT_`, since the
    // `ASSERT_` macros work only in functions returning void. After a refused post the test
    // therefore runs on, with id 0 if the reply object has no `id`.
    std::int64_t trade(const std::string &token, const std::string &offerItem, const std::string &wantItem,
                       const std::string &note = "")
    {
        const auto reply = request("POST", "/trades", token, tradeBody(offerItem, 1, wantItem, 1, note));
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.json.value("id", std::int64_t{0});
    }

    // The query is appended as it stands, so callers have to percent-encode spaces, `%` and
    // non-ASCII text themselves.
    Json board(const std::string &token, const std::string &query)
    {
        const auto reply = get("/trades?" + query, token);
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.json;
    }

    // Keeps the order of the reply, so comparing the result with a list of ids checks the sorting
    // as well as the selection.
    static std::vector<std::int64_t> ids(const Json &list)
    {
        std::vector<std::int64_t> out;
        for (const auto &t : list)
            out.push_back(t["id"].get<std::int64_t>());
        return out;
    }

    // Hands back the reply unchecked, because callers also use it to provoke 400, 403, 404 and
    // 409. The default body is the one that succeeds for the author of an open request.
    Reply close(const std::string &token, std::int64_t id, const Json &body = {{"status", "closed"}})
    {
        return request("PATCH", "/trades/" + std::to_string(id), token, body.dump());
    }

    Reply star(const std::string &token, std::int64_t id, bool on)
    {
        return request(on ? "POST" : "DELETE", "/trades/" + std::to_string(id) + "/favorite", token, "");
    }

    std::vector<std::int64_t> favorites(const std::string &token)
    {
        const auto reply = get("/trades/favorites", token);
        EXPECT_EQ(reply.status, 200) << reply.body;
        return ids(reply.json["trades"]);
    }
};

TEST_F(Trades, PostingChecksItemsAndQuantitiesAndAnswersTheRequest)
{
    const auto token = player("trader", "Trader_mc");
    const auto longName = std::string(101, 'x');
    struct Row
    {
        const char *name;
        std::string body;
    };
    // Each row breaks one rule and leaves the other fields acceptable, so a 400 points at that
    // rule. The first item is a space followed by U+3000, the ideographic space, which must count
    // as blank too. 2147483648 is one more than a signed 32-bit integer holds, and
    // 18446744073709551615 fits only an unsigned 64-bit one, so a careless conversion could wrap
    // either into a wrong number.
    const std::vector<Row> rows = {
        {"payment item blank", tradeBody(" \xE3\x80\x80", 1, "Elytra", 1)},
        {"goods item empty", tradeBody("diamond", 1, "", 1)},
        {"item of 101 characters", tradeBody(longName, 1, "Elytra", 1)},
        {"line break in an item", tradeBody("dia\nmond", 1, "Elytra", 1)},
        {"quantity 0", tradeBody("diamond", 0, "Elytra", 1)},
        {"negative quantity", tradeBody("diamond", 1, "Elytra", -3)},
        {"fractional quantity", tradeBody("diamond", 1.5, "Elytra", 1)},
        {"quantity as text", tradeBody("diamond", "3", "Elytra", 1)},
        {"quantity null", tradeBody("diamond", nullptr, "Elytra", 1)},
        {"quantity past 32 bits", tradeBody("diamond", 2147483648LL, "Elytra", 1)},
        {"quantity past 64 bits", tradeBody("diamond", 1, "Elytra", 18446744073709551615ULL)},
        {"note of 1001 characters", tradeBody("diamond", 1, "Elytra", 1, std::string(1001, 'n'))},
        {"note not text", R"({"offer_item":"a","offer_qty":1,"want_item":"b","want_qty":1,"note":5})"},
        {"quantity missing", R"({"offer_item":"a","offer_qty":1,"want_item":"b","note":""})"},
        {"not an object", R"(["a", 1, "b", 1, ""])"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        expectError(request("POST", "/trades", token, row.body), 400, "validation");
    }
    // Asks for all states of the player's own requests, to show that none of the refused bodies
    // was stored.
    EXPECT_EQ(board(token, "status=all&mine=1")["trades"], Json::array());

    // The accepted side of the limits: 2147483647 is the largest quantity allowed. Blanks around
    // items and note are trimmed, while the line break inside the note survives, although one
    // inside an item is refused.
    const auto posted =
        request("POST", "/trades", token,
                tradeBody(" ダイヤモンド ", 2147483647, "エリトラ", 1, "  夜に渡します\n拠点で "));
    ASSERT_EQ(posted.status, 200) << posted.body;
    const auto &t = posted.json;
    // The server chooses `id` and `created_at`, so they are copied from the reply. Comparing whole
    // objects also fails on a missing or an additional key.
    const Json expected = {{"id", t["id"]},
                           {"author_mc_name", "Trader_mc"},
                           {"author_mc_uuid", uuidOf(token)},
                           {"offer_item", "ダイヤモンド"},
                           {"offer_qty", 2147483647},
                           {"want_item", "エリトラ"},
                           {"want_qty", 1},
                           {"note", "夜に渡します\n拠点で"},
                           {"status", "open"},
                           {"is_favorite", false},
                           {"is_mine", true},
                           {"created_at", t["created_at"]}};
    EXPECT_EQ(t, expected);
    EXPECT_EQ(t["created_at"].get<std::string>().size(), 20u);
    EXPECT_EQ(board(token, "status=open&page=1")["trades"], Json::array({t}));

    // An item of exactly 100 characters passes, where 101 failed above. The note is a single
    // space, so it is empty after trimming and comes back as null.
    const auto plain = request("POST", "/trades", token, tradeBody(std::string(100, 'x'), 1, "b", 1, " "));
    ASSERT_EQ(plain.status, 200) << plain.body;
    EXPECT_EQ(plain.json["note"], nullptr) << "an empty note is none";
    const auto noNote =
        request("POST", "/trades", token, R"({"offer_item":"a","offer_qty":1,"want_item":"b","want_qty":1})");
    EXPECT_EQ(noNote.status, 200) << noNote.body;
    // Three posts succeeded, and index 2 is the oldest, the diamond request. `is_mine` depends on
    // who asks: the same request was true for its author.
    const auto other = board(player("other", "Other_mc"), "status=open");
    ASSERT_EQ(other["trades"].size(), 3u);
    EXPECT_EQ(other["trades"][2]["is_mine"], false);
}

TEST_F(Trades, SearchFindsPartsOfItemNamesInAnyLetterCase)
{
    const auto alice = player("alice", "Alice_mc");
    const auto bob = player("bob", "Bob_mc");
    const auto sword = trade(alice, "Diamond Sword", "エメラルド");
    const auto kana = trade(bob, "ダイヤモンド", "1000pt");
    const auto ingots = trade(alice, "iron_ingot", "DIAMOND");
    const auto percent = trade(bob, "50%オフ券", "a_b");
    const auto wide = trade(alice, "ＮＥＴＨＥＲＩＴＥ", "ネザースター");

    struct Row
    {
        const char *query;
        std::vector<std::int64_t> expected;
    };
    // `offer` and `want` each search their own side, and both must match when both are given:
    // `offer=diamond` skips the ingots, which have DIAMOND on the want side. Were `%` or `_`
    // treated as SQL wildcards, `offer=%25` would return all five requests instead of one.
    // Surrounding spaces are trimmed, an empty term filters nothing, and `alice_mc` finds Alice_mc
    // because names ignore case as well.
    const std::vector<Row> rows = {
        {"status=open", {wide, percent, ingots, kana, sword}},
        {"status=open&offer=diamond", {sword}},
        {"status=open&want=diamond", {ingots}},
        {"status=open&offer=%20%20SWORD%20", {sword}},
        {"status=open&offer=%EF%BC%A4%EF%BD%89%EF%BD%81", {sword}}, // full-width "Ｄｉａ"
        {"status=open&offer=netherite", {wide}},
        {"status=open&offer=%E3%83%80%E3%82%A4%E3%83%A4", {kana}}, // ダイヤ
        {"status=open&offer=ingot&want=dia", {ingots}},
        {"status=open&offer=ingot&want=emerald", {}},
        {"status=open&offer=%25", {percent}}, // "%" is a character, not a wildcard
        {"status=open&want=_", {percent}},    // "_" too
        {"status=open&offer=_", {ingots}},
        {"status=open&offer=&want=", {wide, percent, ingots, kana, sword}},
        {"status=open&offer=nothing-like-this", {}},
        {"status=open&offer=i&mc_name=alice_mc", {wide, ingots, sword}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.query);
        EXPECT_EQ(ids(board(bob, row.query)["trades"]), row.expected);
    }
    // `closed` is a state a request can have, yet not one the board can be filtered by. An empty
    // `status` is an error, unlike an empty `offer`. The byte FF never occurs in valid UTF-8.
    for (const char *bad : {"status=closed", "status=", "page=0", "mine=maybe", "offer=%FF"}) {
        SCOPED_TRACE(bad);
        expectError(get(std::string("/trades?") + bad, bob), 400, "validation");
    }
    // A search term has the same upper limit as an item name, so 101 characters are refused.
    expectError(get("/trades?offer=" + std::string(101, 'a'), bob), 400, "validation");
}

TEST_F(Trades, StatusAndAuthorChooseTheRequestsPagedByFifty)
{
    const auto alice = player("alice", "Alice_mc");
    const auto bob = player("bob", "Bob_mc");
    const auto subOnly = player("carol", "Carol_alt", "sub");
    const auto aliceOpen = trade(alice, "diamond", "elytra");
    const auto aliceClosed = trade(alice, "emerald", "beacon");
    const auto bobOpen = trade(bob, "iron", "hopper");
    const auto carolOpen = trade(subOnly, "coal", "torch");
    // Closing has to come before the table, since `aliceClosed` is what separates the `open` rows
    // from the `all` rows.
    ASSERT_EQ(close(alice, aliceClosed).status, 200);

    struct Row
    {
        const char *query;
        std::vector<std::int64_t> expected;
    };
    // Without `status` the board shows open requests. `mine=1` overrides `mc_name`: Alice asking
    // for Bob_mc still gets her own two, while `mine=0` lets the name apply. An unknown name or a
    // page past the end gives an empty list, not an error.
    const std::vector<Row> rows = {
        {"status=open&page=1", {carolOpen, bobOpen, aliceOpen}},
        {"status=all&page=1", {carolOpen, bobOpen, aliceClosed, aliceOpen}},
        {"page=1", {carolOpen, bobOpen, aliceOpen}},
        {"status=all&page=1&mine=1", {aliceClosed, aliceOpen}},
        {"status=all&page=1&mine=1&mc_name=Bob_mc", {aliceClosed, aliceOpen}},
        {"status=all&page=1&mine=0&mc_name=Bob_mc", {bobOpen}},
        {"status=all&page=1&mc_name=ALICE_MC", {aliceClosed, aliceOpen}},
        {"status=open&page=1&mc_name=Alice_mc", {aliceOpen}},
        {"status=all&page=1&mc_name=Carol_alt", {carolOpen}},
        {"status=all&page=1&mc_name=Nobody", {}},
        {"status=all&page=2", {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.query);
        const auto page = board(alice, row.query);
        EXPECT_EQ(ids(page["trades"]), row.expected);
        EXPECT_EQ(page["has_next"], false);
    }
    const auto newest = board(alice, "status=open")["trades"];
    EXPECT_EQ(newest[0]["author_mc_name"], "Carol_alt")
        << "a sub account names its player when there is no main";
    EXPECT_EQ(newest[0]["author_mc_uuid"], uuidOf(subOnly, "sub"));
    // Dave has signed in but has no linked player, so he can post and both author fields are null.
    const auto unlinked = trade(signIn("dave"), "bread", "seeds");
    EXPECT_EQ(board(alice, "status=open")["trades"][0],
              Json({{"id", unlinked},
                    {"author_mc_name", nullptr},
                    {"author_mc_uuid", nullptr},
                    {"offer_item", "bread"},
                    {"offer_qty", 1},
                    {"want_item", "seeds"},
                    {"want_qty", 1},
                    {"note", nullptr},
                    {"status", "open"},
                    {"is_favorite", false},
                    {"is_mine", false},
                    {"created_at", board(alice, "status=open")["trades"][0]["created_at"]}}));

    // Fifty a page; a filter pages through what it matches.
    std::vector<std::int64_t> many;
    // Inserting at the front keeps `many` newest first, like the board. The gold blocks are at i =
    // 0, 6, ..., 54, ten in all.
    for (int i = 0; i < 60; ++i)
        many.insert(many.begin(), trade(bob, i % 6 == 0 ? "gold block" : "stone", "x"));
    // Bob has 61 open requests: these sixty and the earlier `bobOpen`. Page 1 holds fifty, and
    // page 2 the remaining ten followed by `bobOpen`, which is the oldest.
    const auto first = board(bob, "status=open&mine=1&page=1");
    EXPECT_EQ(ids(first["trades"]), std::vector<std::int64_t>(many.begin(), many.begin() + 50));
    EXPECT_EQ(first["has_next"], true);
    const auto second = board(bob, "status=open&mine=1&page=2");
    auto rest = std::vector<std::int64_t>(many.begin() + 50, many.end());
    rest.push_back(bobOpen);
    EXPECT_EQ(ids(second["trades"]), rest);
    EXPECT_EQ(second["has_next"], false);
    // The filter must run before the paging. The gold blocks at i = 0 and 6 are too old for the
    // first fifty, so filtering an already cut page would find only eight.
    const auto gold = board(bob, "status=open&offer=GOLD");
    EXPECT_EQ(gold["trades"].size(), 10u);
    EXPECT_EQ(gold["has_next"], false);
}

TEST_F(Trades, FavouritesAreKeptPerPlayerAndFinishedOnesLeaveTheList)
{
    const auto alice = player("alice", "Alice_mc");
    const auto bob = player("bob", "Bob_mc");
    const auto first = trade(alice, "diamond", "elytra");
    const auto second = trade(alice, "emerald", "beacon");
    const auto third = trade(alice, "gold", "totem");

    // `first` is starred twice in a row: the repeat succeeds and must not add a second entry. The
    // starring order differs from the posting order, so the check below can tell sorting by star
    // from sorting by request.
    for (const auto id : {second, first, first, third}) {
        const auto starred = star(bob, id, true);
        ASSERT_EQ(starred.status, 200) << starred.body;
        EXPECT_EQ(starred.json, Json::object());
    }
    EXPECT_EQ(favorites(bob), (std::vector<std::int64_t>{third, first, second})) << "latest starred first";
    EXPECT_EQ(favorites(alice), std::vector<std::int64_t>{});
    const auto seenByBob = board(bob, "status=open")["trades"];
    const auto seenByAlice = board(alice, "status=open")["trades"];
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(seenByBob[k]["is_favorite"], true);
        EXPECT_EQ(seenByAlice[k]["is_favorite"], false);
    }
    const auto favourite = get("/trades/favorites", bob).json["trades"][0];
    EXPECT_EQ(favourite["id"], third);
    EXPECT_EQ(favourite["is_favorite"], true);
    EXPECT_EQ(favourite["is_mine"], false);

    ASSERT_EQ(close(alice, first).status, 200);
    EXPECT_EQ(favorites(bob), (std::vector<std::int64_t>{third, second}))
        << "a finished request leaves the list";
    // Index 2 is `first`, the oldest of Alice's three. Closing hides it from the favourites list
    // only; the board with `status=all` still marks it as starred.
    EXPECT_EQ(board(bob, "status=all&mc_name=Alice_mc")["trades"][2]["is_favorite"], true)
        << "the star itself stays";

    // Removing a star that is already gone also answers 200, so a client can repeat the call.
    ASSERT_EQ(star(bob, second, false).status, 200);
    ASSERT_EQ(star(bob, second, false).status, 200);
    EXPECT_EQ(favorites(bob), std::vector<std::int64_t>{third});
    ASSERT_EQ(star(alice, third, true).status, 200) << "one's own request may be starred too";
    EXPECT_EQ(favorites(alice), std::vector<std::int64_t>{third});

    // An id that does not exist and one that is not a number both give 404, for starring and
    // unstarring alike.
    for (const bool on : {true, false}) {
        expectError(star(bob, 999999, on), 404, "not_found");
        expectError(request(on ? "POST" : "DELETE", "/trades/x/favorite", bob, ""), 404, "not_found");
    }
}

TEST_F(Trades, OnlyTheAuthorClosesAnOpenRequest)
{
    const auto alice = player("alice", "Alice_mc");
    const auto bob = player("bob", "Bob_mc");
    const auto id = trade(alice, "diamond", "elytra");

    expectError(close(bob, id), 403, "forbidden");
    // `closed` is the only status accepted here. `withdrawn` exists as a state in the seeded data
    // but cannot be set by this call, and a missing or null status is refused as well.
    for (const auto &body : {Json{{"status", "withdrawn"}}, Json{{"status", "open"}}, Json::object(),
                             Json{{"status", nullptr}}}) {
        SCOPED_TRACE(body.dump());
        expectError(close(alice, id, body), 400, "validation");
    }
    // The refused attempts must have left the request open.
    EXPECT_EQ(board(alice, "status=open")["trades"].size(), 1u);

    const auto closed = close(alice, id);
    ASSERT_EQ(closed.status, 200) << closed.body;
    EXPECT_EQ(closed.json["status"], "closed");
    EXPECT_EQ(closed.json["id"], id);
    EXPECT_EQ(board(alice, "status=open")["trades"], Json::array());
    EXPECT_EQ(board(alice, "status=all")["trades"][0]["status"], "closed");
    const auto again = close(alice, id);
    EXPECT_EQ(again.status, 200) << "closing twice is no error";
    EXPECT_EQ(again.json["status"], "closed");
    // Bob gets 403 even though the request is already closed, so the author check comes before the
    // tolerance for closing twice.
    expectError(close(bob, id), 403, "forbidden");
    expectError(close(alice, 999999), 404, "not_found");
}

TEST_F(Trades, SeededBoardHasRequestsInEveryState)
{
    // Loads the seeded data, which the exact counts below depend on; changing the seed means
    // changing them too.
    ASSERT_EQ(post("/dev/reset", {}, {{"seed", true}}).status, 200);
    const auto sakura = makeToken("seed-sakura");
    const auto all = board(sakura, "status=all&page=1");
    // 24 open, 10 closed and 6 withdrawn make 40, which fits on one page of fifty. The loops over
    // `all` therefore see the whole board without asking for page 2.
    ASSERT_EQ(all["trades"].size(), 40u);
    EXPECT_EQ(all["has_next"], false);
    std::map<std::string, int> states;
    std::set<std::string> authors;
    int unnamed = 0, withNote = 0;
    for (const auto &t : all["trades"]) {
        ++states[t["status"].get<std::string>()];
        unnamed += t["author_mc_name"].is_null();
        withNote += t["note"].is_string();
        if (t["author_mc_name"].is_string())
            authors.insert(t["author_mc_name"].get<std::string>());
    }
    EXPECT_EQ(states, (std::map<std::string, int>{{"open", 24}, {"closed", 10}, {"withdrawn", 6}}));
    EXPECT_EQ(unnamed, 1);
    EXPECT_GT(withNote, 10);
    EXPECT_GE(authors.size(), 10u);
    EXPECT_EQ(board(sakura, "status=open")["trades"].size(), 24u);

    const auto own = board(sakura, "status=all&mine=1")["trades"];
    std::set<std::string> ownStates;
    for (const auto &t : own) {
        ownStates.insert(t["status"].get<std::string>());
        EXPECT_EQ(t["is_mine"], true);
    }
    // Besides checking the seed, this makes sure that the closing loop at the end of the test
    // meets at least one withdrawn request.
    EXPECT_EQ(ownStates, (std::set<std::string>{"open", "closed", "withdrawn"}));

    // seed-sakura keeps six favourites, two of them finished.
    const auto favourites = get("/trades/favorites", sakura).json["trades"];
    EXPECT_EQ(favourites.size(), 4u);
    // Counted over the whole board, where finished requests keep their star, hence six here
    // against four in the favourites list.
    int starred = 0;
    for (const auto &t : all["trades"])
        starred += t["is_favorite"].get<bool>();
    EXPECT_EQ(starred, 6);
    for (const auto &t : favourites)
        EXPECT_EQ(t["status"], "open");

    // A withdrawn request cannot be closed.
    for (const auto &t : own) {
        // Withdrawn is a different final state, so closing it is a conflict, whereas closing a
        // closed request again answers 200.
        if (t["status"] == "withdrawn")
            expectError(close(sakura, t["id"].get<std::int64_t>()), 409, "trade_not_open");
    }
}

TEST_F(Trades, EveryTradeEndpointNeedsAValidTokenOfAnAccountInGoodStanding)
{
    // Lists the six method and path pairs used by the tests above. A new trade endpoint has to be
    // added here by hand to get the token checks.
    expectTokenChecks({{"GET", "/trades?status=open&page=1"},
                       {"POST", "/trades"},
                       {"GET", "/trades/favorites"},
                       {"PATCH", "/trades/1"},
                       {"POST", "/trades/1/favorite"},
                       {"DELETE", "/trades/1/favorite"}});
}

// Covers the folding by itself, without the HTTP layer. Full-width letters and digits become
// ASCII, letters also become lower case, and the ideographic space turns into a plain one.
// Katakana stays untouched, as does the accented capital, so a key beginning with `É` differs from
// one beginning with `é`.
TEST(TradeSearchKey, FoldsLatinLettersAndFullWidthForms)
{
    EXPECT_EQ(trades::searchKey("Diamond SWORD"), "diamond sword");
    EXPECT_EQ(trades::searchKey("ＮｅｔｈｅｒＩＴＥ　１０"), "netherite 10");
    EXPECT_EQ(trades::searchKey("ダイヤモンドＸ"), "ダイヤモンドx");
    EXPECT_EQ(trades::searchKey("Émeraude"), "Émeraude") << "beyond ASCII, letters stay as written";
}

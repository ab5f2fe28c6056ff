/*
 * Checks points, coins, player look-up, device history and seeded announcements through the HTTP
 * API, with the /dev control routes supplying the data. Points are a list of signed bookings per
 * linked account type, main or sub: the balance is their sum, while the transaction list shows
 * positive amounts with a direction. Coins are one number per account, set outright. Two tests
 * also open the database file directly, one to store an unusual name and one to build a file in an
 * older schema for the server to upgrade.
 */
#include "ServerFixture.h"

#include "Database.h"
#include "Migrations.h"

#include <regex>

using PlayersAndPoints = ServerTest;

namespace {

// The address that links in the seeded announcements start with. It is cut off before a link is
// followed, so the request goes to the server under test whatever port that uses.
const std::string base = "http://127.0.0.1:8790";

// Drops the two fields whose values the test cannot predict, so that the rest can be compared as a
// whole. It works on its own copy.
Json withoutIdAndTime(Json transaction)
{
    transaction.erase("id");
    transaction.erase("timestamp");
    return transaction;
}

} // namespace

TEST_F(PlayersAndPoints, BalancesArePerLinkedAccountType)
{
    const auto token = signIn("pat");
    const auto link = [&](const char *name, const char *type) {
        return post("/account/links/minecraft", token,
                    {{"otp_code", linkCode(name)}, {"account_type", type}});
    };
    const auto balance = [&](const char *target) {
        return get(std::string("/points/balance?target=") + target, token);
    };
    // An account that exists but has no Minecraft link gets 404 for both the balance and the list,
    // not a balance of 0.
    for (const char *target : {"main", "sub"}) {
        SCOPED_TRACE(target);
        expectError(balance(target), 404, "target_not_linked");
        expectError(get(std::string("/points/transactions?target=") + target + "&page=1", token), 404,
                    "target_not_linked");
    }

    ASSERT_EQ(link("Pat_main", "main").status, 200);
    // Linking alone opens the slot with 0 points, and the other slot stays closed.
    EXPECT_EQ(balance("main").json, Json({{"points", 0}}));
    expectError(balance("sub"), 404, "target_not_linked");
    ASSERT_EQ(link("Pat_sub", "sub").status, 200);

    ASSERT_EQ(post("/dev/accounts/pat/points", {}, {{"target", "main"}, {"amount", 120}}).status, 200);
    // A negative amount takes points away, so main ends at 120 - 20 = 100. The direction has to
    // agree with the sign, and a purchase is a spending.
    ASSERT_EQ(post("/dev/accounts/pat/points", {},
                   {{"target", "main"}, {"amount", -20}, {"direction", "purchase"}, {"reason", "パン"}})
                  .status,
              200);
    ASSERT_EQ(post("/dev/accounts/pat/points", {}, {{"target", "sub"}, {"amount", 5}}).status, 200);
    // Someone else's points are theirs.
    const auto other = signIn("quinn");
    ASSERT_EQ(
        post("/account/links/minecraft", other, {{"otp_code", linkCode("Quinn")}, {"account_type", "main"}})
            .status,
        200);
    ASSERT_EQ(post("/dev/accounts/quinn/points", {}, {{"target", "main"}, {"amount", 999}}).status, 200);

    EXPECT_EQ(balance("main").json, Json({{"points", 100}}));
    EXPECT_EQ(balance("sub").json, Json({{"points", 5}}));
    EXPECT_EQ(get("/points/balance?target=main", other).json["points"], 999);

    // An unlinked slot hides its points again.
    ASSERT_EQ(request("DELETE", "/account/links/minecraft", token, R"({"account_type":"sub"})").status, 200);
    expectError(balance("sub"), 404, "target_not_linked");

    // The target must be given and be exactly "main" or "sub", in lower case. The page must be a
    // whole number from 1 up to some limit below 99999999. Main is still linked at this point, so
    // the page rows fail because of their page and not for want of a link.
    for (const char *path :
         {"/points/balance", "/points/balance?target=", "/points/balance?target=both",
          "/points/balance?target=MAIN", "/points/transactions?target=main&page=0",
          "/points/transactions?target=main&page=-1", "/points/transactions?target=main&page=x",
          "/points/transactions?target=main&page=1.5", "/points/transactions?target=main&page=99999999",
          "/points/transactions?page=1"}) {
        SCOPED_TRACE(path);
        expectError(get(path, token), 400, "validation");
    }
}

TEST_F(PlayersAndPoints, TransactionsComeNewestFirstInPages)
{
    const auto token = signIn("ria");
    ASSERT_EQ(
        post("/account/links/minecraft", token, {{"otp_code", linkCode("Ria_mc")}, {"account_type", "main"}})
            .status,
        200);
    const std::string peerUuid = "00000000-0000-4000-8000-0000000000aa";
    // Listed oldest first, the reverse of how the server returns them. The sum is 300 - 30 + 40 -
    // 10 + 7 - 3 = 304, which the balance check at the end relies on.
    const std::vector<Json> bookings = {
        {{"amount", 300}, {"direction", "received"}, {"peer_name", "Alex_1"}, {"peer_uuid", peerUuid}},
        {{"amount", -30}, {"direction", "purchase"}, {"reason", "ダイヤモンド"}},
        {{"amount", 40}, {"direction", "sale"}, {"reason", "小麦"}},
        {{"amount", -10}, {"direction", "sent"}, {"peer_name", "Alex_1"}, {"peer_uuid", peerUuid}},
        {{"amount", 7}, {"reason", "イベント報酬"}},
        {{"amount", -3}, {"reason", "罰金"}},
    };
    // Takes a copy of each booking, because the target is added to it and the table is const.
    for (auto booking : bookings) {
        booking["target"] = "main";
        ASSERT_EQ(post("/dev/accounts/ria/points", {}, booking).status, 200) << booking;
    }
    // Brings the total to 24 bookings, which makes one full page of 20 and a second page of 4. The
    // amounts 1 to 18 also reveal the order, with 18 being the newest.
    for (int i = 1; i <= 18; ++i)
        ASSERT_EQ(post("/dev/accounts/ria/points", {}, {{"target", "main"}, {"amount", i}}).status, 200);

    const auto page = [&](int number) {
        const auto reply = get("/points/transactions?target=main&page=" + std::to_string(number), token);
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.json;
    };
    const auto first = page(1);
    ASSERT_EQ(first["transactions"].size(), 20u);
    EXPECT_EQ(first["has_next"], true);
    // Indexes 0 to 17 hold the amounts 18 down to 1. Index 18 is then the last entry of the table
    // above (-3) and index 19 the one before it (7).
    EXPECT_EQ(first["transactions"][0]["amount"], 18) << "newest first";
    EXPECT_EQ(first["transactions"][0]["timestamp"].get<std::string>().size(), 20u);
    // Bookings without a kind go by their sign and show their reason as the name.
    EXPECT_EQ(withoutIdAndTime(first["transactions"][18]), Json({{"direction", "sent"},
                                                                 {"peer_name", "罰金"},
                                                                 {"peer_uuid", nullptr},
                                                                 {"amount", 3},
                                                                 {"reason", "罰金"}}));
    EXPECT_EQ(first["transactions"][19]["direction"], "received");
    EXPECT_EQ(first["transactions"][19]["amount"], 7);

    const auto second = page(2);
    EXPECT_EQ(second["has_next"], false);
    ASSERT_EQ(second["transactions"].size(), 4u);
    // The fourth booking, sent as -10: the sign has moved into the direction and the amount is
    // positive. It was booked without a reason, so the reply shows the server's default text.
    EXPECT_EQ(withoutIdAndTime(second["transactions"][0]), Json({{"direction", "sent"},
                                                                 {"peer_name", "Alex_1"},
                                                                 {"peer_uuid", peerUuid},
                                                                 {"amount", 10},
                                                                 {"reason", "運営による付与"}}));
    EXPECT_EQ(second["transactions"][1]["direction"], "sale");
    EXPECT_EQ(second["transactions"][1]["amount"], 40);
    EXPECT_EQ(second["transactions"][2]["direction"], "purchase");
    EXPECT_EQ(second["transactions"][2]["amount"], 30);
    EXPECT_EQ(second["transactions"][3]["direction"], "received");
    EXPECT_EQ(second["transactions"][3]["peer_name"], "Alex_1");

    // A page past the end is an ordinary empty page, not an error.
    EXPECT_EQ(page(3), Json({{"transactions", Json::array()}, {"has_next", false}}));
    EXPECT_EQ(get("/points/transactions?target=main", token).json, first) << "the page defaults to 1";

    // A kind that contradicts the sign, or an unknown kind, books nothing.
    for (const Json &bad :
         {Json{{"amount", 5}, {"direction", "purchase"}}, Json{{"amount", -5}, {"direction", "sale"}},
          Json{{"amount", 5}, {"direction", "gift"}}, Json{{"amount", 5}, {"direction", 1}}}) {
        // A purchase must be negative and a sale positive; "gift" is not a known direction, and
        // the number 1 is not text.
        Json body = bad;
        body["target"] = "main";
        expectError(post("/dev/accounts/ria/points", {}, body), 400, "validation");
    }
    // 304 from the table plus 1 + 2 + ... + 18 = 171 makes 475. Had one of the refused bookings
    // been stored, the sum would be off.
    EXPECT_EQ(get("/points/balance?target=main", token).json["points"], 304 + 18 * 19 / 2);
}

TEST_F(PlayersAndPoints, PlayersAreFoundByTheirWholeName)
{
    const auto token = signIn("sam");
    const std::string uuid = "00000000-0000-4000-8000-0000000000bb";
    ASSERT_EQ(post("/account/links/minecraft", token,
                   {{"otp_code", linkCode("Steve_1", uuid)}, {"account_type", "main"}})
                  .status,
              200);
    ASSERT_EQ(post("/dev/accounts/sam/points", {}, {{"target", "main"}, {"amount", 50}}).status, 200);
    // Another field in the reply would fail the comparison, so this also pins that a player
    // without a guild has no guild entry.
    const Json steve = {{"mc_name", "Steve_1"}, {"mc_uuid", uuid}, {"account_type", "main"}, {"points", 50}};
    EXPECT_EQ(get("/players/Steve_1", token).json, steve);
    EXPECT_EQ(get("/players/steve_1", token).json, steve) << "Minecraft names ignore case";

    // A name that travels as one encoded segment is decoded before the look-up.
    const auto odd =
        post("/auth/sync", signIn("odd"), {{"udid", "fp-1"}}).json["account_id"].get<std::int64_t>();
    {
        // A second connection to the file that the running server uses. The inner scope closes it
        // before the look-up below is sent.
        Database side(dbPath.string());
        side.run("INSERT INTO minecraft_links (account_id, account_type, mc_uuid, mc_name, linked_at)"
                 " VALUES (?, 'sub', 'odd-uuid', 'A/B C', '2024-01-01T00:00:00Z')",
                 odd);
    }
    // %2F has to stay part of the name until the path has been split. Decoded earlier, the slash
    // would cut the name into "A" and "B C" and the route would not match.
    const auto found = get("/players/A%2FB%20C", token);
    ASSERT_EQ(found.status, 200) << found.body;
    EXPECT_EQ(found.json["mc_name"], "A/B C");
    EXPECT_EQ(found.json["account_type"], "sub");

    // Near misses of the two stored names: a trailing slash or space, a space for the underscore,
    // a name cut short, a path that climbs back, and quotes with SQL in them. All must be looked
    // up as literal text and find nobody.
    for (const char *path : {"/players/Nobody", "/players/Steve_1%2F", "/players/Steve%201", "/players/A%2FB",
                             "/players/A%2FB%20C%20", "/players/%2F", "/players/Steve_1%2F..%2FSteve_1",
                             "/players/Steve_1'%20OR%20'1'='1"}) {
        SCOPED_TRACE(path);
        expectError(get(path, token), 404, "player_not_found");
    }

    // Guild members carry their guild; a sub account its own points.
    ASSERT_EQ(post("/dev/reset", {}, {{"seed", true}}).status, 200);
    const auto visitor = signIn("visitor");
    const auto sakura = get("/players/Sakura_mc", visitor).json;
    EXPECT_EQ(sakura["account_type"], "main");
    EXPECT_EQ(sakura["guild"]["name"], "さくら組");
    EXPECT_TRUE(sakura["guild"]["id"].is_number_integer());
    // Compared with what the owner sees rather than with a fixed number, so the seed amounts can
    // change without touching this test.
    EXPECT_EQ(sakura["points"], get("/points/balance?target=main", makeToken("seed-sakura")).json["points"]);
    const auto kuroSub = get("/players/KuroNeko_sub", visitor).json;
    EXPECT_EQ(kuroSub["account_type"], "sub");
    EXPECT_EQ(kuroSub["guild"]["name"], "黒猫商会");
    EXPECT_EQ(kuroSub["points"], get("/points/balance?target=sub", makeToken("seed-kuro")).json["points"]);
    // Without this, the comparison above would also hold if both sides were 0.
    EXPECT_GT(kuroSub["points"].get<int>(), 0);
}

TEST_F(PlayersAndPoints, CoinBalancePerAccountSetThroughTheControlApi)
{
    const auto alice = signIn("coin-a");
    const auto bob = signIn("coin-b");
    EXPECT_EQ(get("/store/coins", alice).json, Json({{"balance", 0}}));

    // PUT replaces the balance instead of adding to it: the account goes from 0 to 1500 and back
    // to 0, while the second account stays at 0 throughout.
    const auto set = request("PUT", "/dev/accounts/coin-a/coins", {}, R"({"balance": 1500})");
    ASSERT_EQ(set.status, 200) << set.body;
    EXPECT_EQ(set.json, Json({{"balance", 1500}}));
    EXPECT_EQ(get("/store/coins", alice).json, Json({{"balance", 1500}}));
    EXPECT_EQ(get("/store/coins", bob).json, Json({{"balance", 0}}));
    ASSERT_EQ(request("PUT", "/dev/accounts/coin-a/coins", {}, R"({"balance": 0})").status, 200);
    EXPECT_EQ(get("/store/coins", alice).json, Json({{"balance", 0}}));

    // The balance must be a whole JSON number that is not negative. The last value is 2^53, one
    // above the largest integer up to which a double keeps all whole numbers apart.
    for (const char *body : {R"({"balance": -1})", R"({"balance": 1.5})", R"({"balance": "10"})", "{}",
                             R"({"balance": 9007199254740992})"}) {
        SCOPED_TRACE(body);
        expectError(request("PUT", "/dev/accounts/coin-a/coins", {}, body), 400, "validation");
    }
    // The refused requests must leave the last accepted balance in place.
    EXPECT_EQ(get("/store/coins", alice).json, Json({{"balance", 0}}));
    expectError(request("PUT", "/dev/accounts/nobody/coins", {}, R"({"balance": 1})"), 404,
                "account_not_found");

    ASSERT_EQ(post("/dev/reset", {}, {{"seed", true}}).status, 200);
    for (const char *uid : {"seed-sakura", "seed-kuro", "seed-mint"}) {
        SCOPED_TRACE(uid);
        EXPECT_GT(get("/store/coins", makeToken(uid)).json["balance"].get<std::int64_t>(), 0);
    }
}

TEST_F(PlayersAndPoints, DeviceHistoryFromSyncAndTheControlApi)
{
    const auto token = signIn("dev-user");
    // A sighting 45 days back is old enough to be listed under history instead of active.
    const auto added = post("/dev/accounts/dev-user/devices", {},
                            {{"udid", "fp-old"}, {"platform", "windows"}, {"last_seen_days_ago", 45}});
    ASSERT_EQ(added.status, 200) << added.body;
    EXPECT_EQ(added.json["history"].size(), 1u);

    auto devices = get("/account/me", token).json["devices"];
    ASSERT_EQ(devices["active"].size(), 1u);
    // This device was not added by the test. It comes from the sync done while signing in, whose
    // fingerprint is "fp-" followed by 32 times the letter a.
    EXPECT_EQ(devices["active"][0]["udid"], "fp-" + std::string(32, 'a')) << "recorded by the sync";
    ASSERT_EQ(devices["history"].size(), 1u);
    EXPECT_EQ(devices["history"][0]["udid"], "fp-old");
    EXPECT_EQ(devices["history"][0]["platform"], "windows");

    // Seen again today: active, and it keeps its first sighting.
    ASSERT_EQ(post("/dev/accounts/dev-user/devices", {}, {{"udid", "fp-old"}}).status, 200);
    // The same udid updates the existing entry, so the device moves from history to active. A
    // second row would leave one entry behind in history.
    devices = get("/account/me", token).json["devices"];
    EXPECT_EQ(devices["active"].size(), 2u);
    EXPECT_EQ(devices["history"].size(), 0u);
    for (const auto &device : devices["active"]) {
        if (device["udid"] == "fp-old") {
            // Compares the times as text, which matches their order in time as long as both have
            // the same fixed-width form with the year first. Equal values would mean that the
            // first sighting was overwritten.
            EXPECT_LT(device["first_seen"].get<std::string>(), device["last_seen"].get<std::string>());
        }
    }

    // The age in days must not be negative and has an upper limit below 4000; the udid is required
    // and must be a string.
    for (const Json &bad :
         {Json{{"udid", "x"}, {"last_seen_days_ago", -1}}, Json{{"udid", "x"}, {"last_seen_days_ago", 4000}},
          Json{{"platform", "windows"}}, Json{{"udid", 5}}}) {
        SCOPED_TRACE(bad.dump());
        expectError(post("/dev/accounts/dev-user/devices", {}, bad), 400, "validation");
    }
    expectError(post("/dev/accounts/nobody/devices", {}, {{"udid", "x"}}), 404, "account_not_found");

    ASSERT_EQ(post("/dev/reset", {}, {{"seed", true}}).status, 200);
    const auto seeded = get("/account/me", makeToken("seed-sakura")).json["devices"];
    EXPECT_FALSE(seeded["active"].empty());
    EXPECT_FALSE(seeded["history"].empty());
}

TEST_F(PlayersAndPoints, SeededAnnouncementsLinkToPagesOfThisServer)
{
    ASSERT_EQ(post("/dev/reset", {}, {{"seed", true}}).status, 200);
    const auto token = signIn("reader");
    std::string all;
    // The texts of the three channels are joined, so a quote, a heading or a link may come from
    // whichever channel has one.
    for (const char *channel : {"admin", "shop", "event"}) {
        const auto reply = get(std::string("/announcements?channel=") + channel, token);
        for (const auto &a : reply.json["announcements"])
            all += a["content"].get<std::string>() + "\n";
    }
    // The line start is spelled out as "start of text or after a line break", so the pattern does
    // not depend on whether ^ also matches inside the text.
    EXPECT_TRUE(std::regex_search(all, std::regex("(^|\\n)> \\S"))) << "a block quote";
    EXPECT_TRUE(std::regex_search(all, std::regex("(^|\\n)#+ \\S"))) << "a heading";

    // Matches the target of a Markdown link, from "](" to the next ")", and captures the address
    // alone. An address that itself contains ")" would be cut short there.
    const std::regex link("\\]\\((http[^)]*)\\)");
    int links = 0;
    for (auto it = std::sregex_iterator(all.begin(), all.end(), link); it != std::sregex_iterator(); ++it) {
        const std::string url = (*it)[1];
        SCOPED_TRACE(url);
        ASSERT_EQ(url.rfind(base + "/", 0), 0u);
        // Only the path after the base is requested, so base + "/map" becomes /map. No token is
        // sent, since these pages have to open in a browser.
        EXPECT_EQ(get(url.substr(base.size())).status, 200);
        ++links;
    }
    // With no links at all the loop would check nothing and still pass.
    EXPECT_GT(links, 0);
}

TEST_F(PlayersAndPoints, UpgradeFromTheSchemaBeforeCoinsKeepsPointsAndAddsCoins)
{
    // The server has to let go of the file before it is deleted and built anew at the same path.
    stopServer();
    std::filesystem::remove(dbPath);
    {
        Database db(dbPath.string());
        // Stops at schema version 2, which has no coins column yet. The check below proves it, so
        // the test cannot quietly start from a newer schema.
        migrate(db, 2);
        ASSERT_FALSE(
            db.scalar("SELECT 1 FROM pragma_table_info('accounts') WHERE name = 'coins'").has_value());
        // Marks the file as already seeded. The last check of this test depends on it: no seeded
        // player may appear after the upgrade.
        db.run("INSERT INTO meta (key, value) VALUES ('seeded', '1')");
        db.run("INSERT INTO accounts (uid, created_at) VALUES ('old-user', '2024-01-01T00:00:00Z')");
        // Read straight after the account insert, because a later insert would replace the value.
        // The link and both bookings refer to this id.
        const auto id = db.lastInsertId();
        db.run("INSERT INTO minecraft_links (account_id, account_type, mc_uuid, mc_name, linked_at)"
               " VALUES (?, 'main', 'old-uuid', 'Old_1', '2024-01-01T00:00:00Z')",
               id);
        db.run("INSERT INTO point_transactions (account_id, target, amount, reason, occurred_at)"
               " VALUES (?, 'main', 70, 'ログインボーナス', '2024-01-02T00:00:00Z')",
               id);
        // These rows name no direction or peer, as this older form lacks them. Together they come
        // to 70 - 20 = 50 points.
        db.run("INSERT INTO point_transactions (account_id, target, amount, reason, occurred_at)"
               " VALUES (?, 'main', -20, '修理代', '2024-01-03T00:00:00Z')",
               id);
    }
    // The scope above has closed its connection, so the server opens a finished file. Starting up
    // is what brings the schema to the latest version, as the check below confirms.
    startServer(true);
    {
        Database db(dbPath.string());
        EXPECT_EQ(db.userVersion(), latestSchemaVersion());
    }

    const auto token = makeToken("old-user");
    EXPECT_EQ(get("/points/balance?target=main", token).json, Json({{"points", 50}}));
    const auto history = get("/points/transactions?target=main&page=1", token).json;
    ASSERT_EQ(history["transactions"].size(), 2u);
    // For an upgraded row the direction is worked out from the sign, and the reason stands in as
    // the peer name, just as for new bookings made without a direction.
    EXPECT_EQ(withoutIdAndTime(history["transactions"][0]), Json({{"direction", "sent"},
                                                                  {"peer_name", "修理代"},
                                                                  {"peer_uuid", nullptr},
                                                                  {"amount", 20},
                                                                  {"reason", "修理代"}}));
    EXPECT_EQ(history["transactions"][1]["direction"], "received");
    // The upgrade must keep the original time of a booking and not stamp it with the time of the
    // upgrade.
    EXPECT_EQ(history["transactions"][1]["timestamp"], "2024-01-02T00:00:00Z");
    EXPECT_EQ(get("/players/Old_1", token).json["points"], 50);

    EXPECT_EQ(get("/store/coins", token).json, Json({{"balance", 0}}));
    // Reading 0 could come from a mere default, so a write and a second read show that the added
    // column really stores a value for an old account.
    ASSERT_EQ(request("PUT", "/dev/accounts/old-user/coins", {}, R"({"balance": 30})").status, 200);
    EXPECT_EQ(get("/store/coins", token).json, Json({{"balance", 30}}));
    EXPECT_FALSE(get("/players/Sakura_mc", token).status == 200) << "an upgraded file is not seeded again";
}

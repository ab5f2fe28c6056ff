/*
 * Checks the account endpoints over HTTP: syncing, the account record, Minecraft and Discord
 * links, and the control API under /dev. A test usually signs in, changes something, and then
 * reads /account/me to see the effect. Expiry and cooldown are reached by shifting the server's
 * clock through /dev/clock instead of waiting. Every test gets its own server and database from
 * the fixture, so names and clock shifts do not carry over.
 */
#include "ServerFixture.h"

using Accounts = ServerTest;

// Follows one user through repeated syncs. The account id must stay the same while the device list
// grows and the provider list is kept or replaced.
TEST_F(Accounts, SyncCreatesOnceAndKeepsDevicesAndProviders)
{
    const auto token = makeToken("sync-user");
    const auto first =
        post("/auth/sync", token,
             {{"udid", "fp-aaa"}, {"platform", "windows"}, {"providers", {"google", "email"}}});
    ASSERT_EQ(first.status, 200) << first.body;
    EXPECT_GT(first.json["account_id"].get<std::int64_t>(), 0);
    EXPECT_EQ(first.json["is_banned"], false);

    // Same user again from a second device, with no provider list.
    const auto second = post("/auth/sync", token,
                             {{"udid", "fp-bbb"}, {"platform", "windows"}, {"providers", Json::array()}});
    EXPECT_EQ(second.json["account_id"], first.json["account_id"]);
    // Another user syncing from the same device gets an account of their own: the token decides
    // the account, not the udid.
    EXPECT_NE(post("/auth/sync", makeToken("someone-else"), {{"udid", "fp-aaa"}}).json["account_id"],
              first.json["account_id"]);

    auto me = get("/account/me", token).json;
    EXPECT_EQ(me["uid"], "sync-user");
    // The second sync sent an empty provider list, which must leave the stored one alone.
    // Comparing whole arrays checks the order too.
    EXPECT_EQ(me["providers"], Json({"google", "email"}));
    ASSERT_EQ(me["devices"]["active"].size(), 2u);
    EXPECT_EQ(me["devices"]["history"].size(), 0u);
    for (const auto &device : me["devices"]["active"])
        EXPECT_EQ(device["platform"], "windows");

    // A new provider list replaces the old one, in the order given.
    post("/auth/sync", token, {{"udid", "fp-aaa"}, {"providers", {"apple", "google"}}});
    me = get("/account/me", token).json;
    EXPECT_EQ(me["providers"], Json({"apple", "google"}));
    EXPECT_EQ(me["devices"]["active"].size(), 2u) << "a known device is not recorded twice";

    // A device that has not synced for a long time moves to the history.
    ASSERT_EQ(request("PUT", "/dev/clock", {}, R"({"offset_seconds": 3456000})").status, 200);
    // The clock is now 3456000 seconds, or 40 days, ahead. Only fp-bbb syncs again, so it stays
    // active and fp-aaa is the one that moves.
    post("/auth/sync", token, {{"udid", "fp-bbb"}});
    me = get("/account/me", token).json;
    ASSERT_EQ(me["devices"]["active"].size(), 1u);
    EXPECT_EQ(me["devices"]["active"][0]["udid"], "fp-bbb");
    ASSERT_EQ(me["devices"]["history"].size(), 1u);
    EXPECT_EQ(me["devices"]["history"][0]["udid"], "fp-aaa");
}

// Looks first at a fresh account, where the optional parts must be absent, and then at a seeded
// one, where they must be filled.
TEST_F(Accounts, AccountRecordHasEveryPart)
{
    const auto token = signIn("record-user");
    const auto me = get("/account/me", token);
    ASSERT_EQ(me.status, 200);
    for (const char *key : {"uid", "providers", "minecraft", "devices", "profile_card", "equipped_titles",
                            "is_banned", "subscription"})
        EXPECT_TRUE(me.json.contains(key)) << key;
    // Parts that do not apply are left out of the record rather than sent as null.
    EXPECT_FALSE(me.json.contains("discord"));
    EXPECT_FALSE(me.json.contains("guild"));
    // The whole object is compared, so an extra key such as an expiry date on an account without a
    // membership would fail too.
    EXPECT_EQ(me.json["subscription"],
              Json({{"is_subscription", false}, {"auto_renew", false}, {"period_label", "1か月"}}));

    // Seeded members have a guild, titles, points and a membership.
    ASSERT_EQ(post("/dev/reset", {}, {{"seed", true}}).status, 200);
    // The seeded account already exists, so a token is enough and no sync is sent.
    const auto seeded = get("/account/me", makeToken("seed-sakura")).json;
    EXPECT_EQ(seeded["guild"]["name"], "さくら組");
    EXPECT_EQ(seeded["guild"]["role"], "master");
    EXPECT_EQ(seeded["minecraft"]["main"]["mc_name"], "Sakura_mc");
    // The address comes from the server's configured public base, which the fixture leaves at its
    // default. It is therefore not the port this test is connected to.
    EXPECT_EQ(seeded["profile_card"]["head_image_url"],
              "http://127.0.0.1:8790/heads/avatar/"
                  + seeded["minecraft"]["main"]["mc_uuid"].get<std::string>() + "/128");
    EXPECT_FALSE(seeded["equipped_titles"].empty());
    EXPECT_GT(seeded["profile_card"]["points"].get<int>(), 0);
    EXPECT_EQ(seeded["subscription"]["is_subscription"], true);
    EXPECT_EQ(seeded["subscription"]["target_mc_name"], "Sakura_mc");
}

// Each refusal is set up so that one rule can be told from the others by its error code.
TEST_F(Accounts, MinecraftLinkRefusals)
{
    const auto alice = signIn("alice");
    const auto bob = signIn("bob");
    const auto link = [&](const std::string &token, const std::string &code, const char *type) {
        return post("/account/links/minecraft", token, {{"otp_code", code}, {"account_type", type}});
    };

    // A code typed in lower case with blanks still works.
    const auto code = linkCode("Alice_mc", "00000000-0000-4000-8000-00000000000a");
    std::string typed = "  " + code + " ";
    for (auto &c : typed)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto linked = link(alice, typed, "main");
    ASSERT_EQ(linked.status, 200) << linked.body;
    EXPECT_EQ(linked.json["mc_name"], "Alice_mc");
    const auto me = get("/account/me", alice).json;
    EXPECT_EQ(me["minecraft"]["main"]["mc_name"], "Alice_mc");
    EXPECT_EQ(me["minecraft"]["main"]["mc_uuid"], "00000000-0000-4000-8000-00000000000a");

    expectError(link(alice, code, "sub"), 400, "invalid_otp");     // spent
    expectError(link(alice, "ZZZZZZ", "sub"), 400, "invalid_otp"); // never issued
    // The code is fresh and for another player, so the occupied main slot is the reason for the
    // refusal.
    expectError(link(alice, linkCode("Other"), "main"), 409, "already_linked");
    expectError(link(alice, linkCode("Alice_mc"), "sub"), 409, "already_linked"); // same player, other slot
    // No UUID is passed for this code, yet it must lead to the player Alice has linked, now
    // refused for a different account.
    expectError(link(bob, linkCode("Alice_mc"), "main"), 409, "uuid_taken");

    // A refused attempt does not spend its code.
    const auto kept = linkCode("Bob_mc");
    expectError(link(alice, kept, "main"), 409, "already_linked");
    // The same code works for Bob, which shows that the refusal above left it unspent.
    EXPECT_EQ(link(bob, kept, "main").status, 200);

    // Codes expire.
    const auto stale = linkCode("Late_mc");
    // The code was issued before the shift, so it is now at least 601 seconds old, just over ten
    // minutes. Bob's sub slot is still free, which leaves the code's age as the cause.
    ASSERT_EQ(request("PUT", "/dev/clock", {}, R"({"offset_seconds": 601})").status, 200);
    expectError(link(bob, stale, "sub"), 400, "invalid_otp");
}

// The cooldown holds for the account that unlinked and for another account that wants the same
// player, and it ends after 86400 seconds.
TEST_F(Accounts, UnlinkStartsADayOfCooldown)
{
    const auto token = signIn("carol");
    const auto other = signIn("dave");
    const auto link = [&](const std::string &t, const char *type) {
        // Every attempt gets a new code, so a refusal cannot come from a spent or expired one.
        return post("/account/links/minecraft", t,
                    {{"otp_code", linkCode("Carol_mc")}, {"account_type", type}});
    };
    ASSERT_EQ(link(token, "main").status, 200);
    const Json main = {{"account_type", "main"}};
    // An empty slot and a missing account_type are different errors, and neither may remove the
    // main link, which the next request still finds.
    expectError(request("DELETE", "/account/links/minecraft", token, R"({"account_type":"sub"})"), 404,
                "target_not_linked");
    expectError(request("DELETE", "/account/links/minecraft", token, "{}"), 400, "validation");
    ASSERT_EQ(request("DELETE", "/account/links/minecraft", token, main.dump()).status, 200);
    EXPECT_FALSE(get("/account/me", token).json["minecraft"].contains("main"));

    expectError(link(token, "main"), 409, "cooldown");
    // Dave has never linked or unlinked anything; the cooldown reaches him through the player.
    expectError(link(other, "main"), 409, "cooldown");
    // 86300 is 100 seconds short of a day, and 86460 below is a minute past it. The gap on each
    // side leaves room for the time the test itself takes.
    ASSERT_EQ(request("PUT", "/dev/clock", {}, R"({"offset_seconds": 86300})").status, 200);
    // Switching to the other slot does not get round the wait.
    expectError(link(token, "sub"), 409, "cooldown");
    ASSERT_EQ(request("PUT", "/dev/clock", {}, R"({"offset_seconds": 86460})").status, 200);
    EXPECT_EQ(link(token, "sub").status, 200);
}

// Walks through the link as the app and a browser would: ask for an address, open it, then find
// the Discord account in the record.
TEST_F(Accounts, DiscordLinkThroughTheLocalPage)
{
    const auto token = signIn("erin");
    // The main player is linked first because its name is expected as the Discord global_name
    // below.
    ASSERT_EQ(
        post("/account/links/minecraft", token, {{"otp_code", linkCode("Erin_mc")}, {"account_type", "main"}})
            .status,
        200);
    expectError(request("DELETE", "/account/links/discord", token), 404, "not_found");

    const auto start = request("POST", "/account/links/discord/authorize", token);
    ASSERT_EQ(start.status, 200) << start.body;
    const std::string url = start.json.value("authorize_url", "");
    const std::string prefix = "http://127.0.0.1:8790/oauth/discord/authorize?state=";
    ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
    // The address carries the default public base, while the test server listens on a free port,
    // so only the path and query are kept.
    const auto path = url.substr(std::string("http://127.0.0.1:8790").size());

    // The page is opened in a browser, without the bearer header.
    const auto page = get(path);
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.header("Content-Type").find("text/html"), std::string::npos);
    const auto me = get("/account/me", token).json;
    ASSERT_TRUE(me.contains("discord"));
    EXPECT_FALSE(me["discord"]["name"].get<std::string>().empty());
    EXPECT_EQ(me["discord"]["global_name"], "Erin_mc");

    EXPECT_EQ(get(path).status, 400) << "a state works once";
    // A state that was never issued and a missing one are refused with the same status as a used
    // one.
    EXPECT_EQ(get("/oauth/discord/authorize?state=made-up").status, 400);
    EXPECT_EQ(get("/oauth/discord/authorize").status, 400);
    // While a link exists, not even a new authorisation can be started.
    expectError(request("POST", "/account/links/discord/authorize", token), 409, "already_linked");

    EXPECT_EQ(request("DELETE", "/account/links/discord", token).status, 200);
    EXPECT_FALSE(get("/account/me", token).json.contains("discord"));

    // An authorisation page left open too long does nothing.
    const auto late =
        request("POST", "/account/links/discord/authorize", token).json.value("authorize_url", "");
    // The address was issued before the clock moved 700 seconds ahead. The account was unlinked
    // above, so the age of the state is what stops it.
    ASSERT_EQ(request("PUT", "/dev/clock", {}, R"({"offset_seconds": 700})").status, 200);
    EXPECT_EQ(get(late.substr(std::string("http://127.0.0.1:8790").size())).status, 400);
    EXPECT_FALSE(get("/account/me", token).json.contains("discord"));
}

// Bad input to the control API has to come back as a validation error in the usual error shape.
TEST_F(Accounts, ControlApiValidatesItsInput)
{
    // The name holds a blank and an exclamation mark. The cases after it cover an empty name and a
    // missing one.
    expectError(post("/dev/link-codes", {}, {{"mc_name", "bad name!"}}), 400, "validation");
    expectError(post("/dev/link-codes", {}, {{"mc_name", ""}}), 400, "validation");
    expectError(post("/dev/link-codes", {}, Json::object()), 400, "validation");
    expectError(request("PUT", "/dev/clock", {}, R"({"offset_seconds":"soon"})"), 400, "validation");
    // A leading dot and an underscore are allowed in a name.
    const auto bedrock = post("/dev/link-codes", {}, {{"mc_name", ".Bedrock_1"}});
    EXPECT_EQ(bedrock.status, 200);
    EXPECT_EQ(bedrock.json.value("code", "").size(), 6u);
    // The same player keeps one id across codes.
    EXPECT_EQ(post("/dev/link-codes", {}, {{"mc_name", ".Bedrock_1"}}).json["mc_uuid"],
              bedrock.json["mc_uuid"]);
}

// Eight threads share four users, so clients 0 and 4 sync the same account with the same ten udids
// at the same time. This puts both the creation of the account and the recording of a device under
// contention.
TEST_F(Accounts, ParallelClientsDoNotCollide)
{
    // The app and a second device may write at once; every request must still succeed.
    constexpr int clients = 8;
    std::vector<std::thread> threads;
    // Each thread writes only to its own index in these two vectors, so no lock is needed; they
    // are read after the joins.
    std::vector<int> failures(clients, 0);
    std::vector<Json> ids(clients);
    for (int i = 0; i < clients; ++i) {
        threads.emplace_back([&, i] {
            // Every thread has its own client, and failures are counted instead of asserted inside
            // the thread.
            httplib::Client client("127.0.0.1", port);
            client.set_read_timeout(10, 0);
            const httplib::Headers headers = {
                {"Authorization", "Bearer " + makeToken("parallel-" + std::to_string(i % 4))}};
            for (int n = 0; n < 10; ++n) {
                const Json body = {{"udid", "fp-" + std::to_string(n)}, {"providers", {"email"}}};
                auto sync = client.Post("/auth/sync", headers, body.dump(), "application/json");
                auto me = client.Get("/account/me", headers);
                // The results are tested before they are dereferenced, as a failed connection
                // leaves them empty.
                if (!sync || sync->status != 200 || !me || me->status != 200)
                    ++failures[i];
                else
                    ids[i] = Json::parse(sync->body)["account_id"];
            }
        });
    }
    for (auto &t : threads)
        t.join();
    for (int i = 0; i < clients; ++i) {
        EXPECT_EQ(failures[i], 0) << "client " << i;
        // Clients four apart used the same uid, so ids[5] must equal ids[1].
        EXPECT_EQ(ids[i], ids[i % 4]) << "one account per user";
    }
    // Without this check, a server that gave everyone the same account would pass the loop above.
    EXPECT_NE(ids[0], ids[1]);
}

// Sets a membership and points through the control API and reads them back as the player sees
// them.
TEST_F(Accounts, ControlApiSetsMembershipAndPoints)
{
    const auto token = signIn("frank");
    ASSERT_EQ(post("/account/links/minecraft", token,
                   {{"otp_code", linkCode("Frank_mc")}, {"account_type", "main"}})
                  .status,
              200);
    const auto set = request("PUT", "/dev/accounts/frank/subscription", {},
                             R"({"target":"main","days":30,"auto_renew":true,"price_coins":800})");
    ASSERT_EQ(set.status, 200) << set.body;
    auto subscription = get("/account/me", token).json["subscription"];
    EXPECT_EQ(subscription["is_subscription"], true);
    EXPECT_EQ(subscription["auto_renew"], true);
    EXPECT_EQ(subscription["price_coins"], 800);
    EXPECT_EQ(subscription["target"], "main");
    EXPECT_EQ(subscription["target_mc_name"], "Frank_mc");
    EXPECT_EQ(subscription["period_label"], "1か月");
    // Only the length of the timestamp is checked, since its value depends on when the test runs.
    EXPECT_EQ(subscription["expires_at"].get<std::string>().size(), 20u);

    // A membership whose period has ended counts as none.
    ASSERT_EQ(request("PUT", "/dev/accounts/frank/subscription", {}, R"({"target":"main","days":-1})").status,
              200);
    // With days at -1 the period ended yesterday, so the stored membership is reported as
    // inactive.
    EXPECT_EQ(get("/account/me", token).json["subscription"]["is_subscription"], false);
    // A membership may be set for a slot with nothing linked; the record then leaves out the
    // player's name.
    ASSERT_EQ(request("PUT", "/dev/accounts/frank/subscription", {}, R"({"target":"sub"})").status, 200);
    EXPECT_FALSE(get("/account/me", token).json["subscription"].contains("target_mc_name"))
        << "no sub account linked";
    ASSERT_EQ(request("DELETE", "/dev/accounts/frank/subscription").status, 200);
    EXPECT_EQ(get("/account/me", token).json["subscription"]["is_subscription"], false);

    // Amounts are added to a balance kept for each target: 120 and then -20 leave 100 on main,
    // while sub stands at 5.
    EXPECT_EQ(post("/dev/accounts/frank/points", {}, {{"target", "main"}, {"amount", 120}}).json["points"],
              120);
    EXPECT_EQ(post("/dev/accounts/frank/points", {}, {{"target", "main"}, {"amount", -20}}).json["points"],
              100);
    EXPECT_EQ(post("/dev/accounts/frank/points", {}, {{"target", "sub"}, {"amount", 5}}).json["points"], 5);
    // The profile card shows the main balance alone, not the sum of 105.
    EXPECT_EQ(get("/account/me", token).json["profile_card"]["points"], 100);

    // A change of zero and a fraction are both refused, as is a target other than main or sub. An
    // unknown account is a 404 instead.
    expectError(post("/dev/accounts/frank/points", {}, {{"target", "main"}, {"amount", 0}}), 400,
                "validation");
    expectError(post("/dev/accounts/frank/points", {}, {{"target", "main"}, {"amount", 1.5}}), 400,
                "validation");
    expectError(request("PUT", "/dev/accounts/frank/subscription", {}, R"({"target":"both"})"), 400,
                "validation");
    expectError(request("PUT", "/dev/accounts/nobody/subscription", {}, R"({"target":"main"})"), 404,
                "account_not_found");
}

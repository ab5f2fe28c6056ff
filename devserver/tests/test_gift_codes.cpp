/*
 * Tests gift codes over HTTP: control routes under /dev create codes, move the clock and switch
 * the game server off, while the /gift-codes routes redeem a code and list the caller's history. A
 * typical test creates a code, signs a player in, redeems, and reads the history back to see what
 * was recorded. Redeeming and delivering are separate steps: a redemption is booked even when the
 * item cannot be handed over, and mc_granted stays false until a delivery call succeeds. The last
 * test swaps the database file, so it stops the server first and starts it again on the new one.
 */
#include "ServerFixture.h"

#include "Clock.h"
#include "Database.h"
#include "Migrations.h"

namespace {

Json history(const Json &reply)
{
    // A reply object without the key reads as an empty list, so a failed call shows up as a wrong
    // size and not as an exception.
    return reply.value("history", Json::array());
}

} // namespace

class GiftCodeTest : public ServerTest
{
protected:
    // A signed-in account with a main game account.
    std::string player(const std::string &uid, const std::string &mcName)
    {
        const auto token = signIn(uid);
        const auto linked = post("/account/links/minecraft", token,
                                 {{"otp_code", linkCode(mcName)}, {"account_type", "main"}});
        // ASSERT macros work only in functions that return void, so a failed link is reported here
        // and the test goes on with the token.
        EXPECT_EQ(linked.status, 200) << linked.body;
        return token;
    }

    // Control calls carry no account token, hence the empty second argument.
    Reply createCode(const Json &body) { return post("/dev/gift-codes", {}, body); }

    // Hands back the reply unchecked, as the tests use it for successes and for refusals alike.
    Reply redeem(const std::string &token, const std::string &code)
    {
        return post("/gift-codes/redeem", token, {{"code", code}});
    }
};

TEST_F(GiftCodeTest, RedeemingGivesTheItemOncePerAccount)
{
    const auto created = createCode({{"code", "Spring-2030"},
                                     {"name", "ダイヤモンド"},
                                     {"description", "春のプレゼント"},
                                     {"item", "minecraft:diamond"},
                                     {"qty", 3}});
    ASSERT_EQ(created.status, 200) << created.body;
    EXPECT_EQ(created.json["code"], "Spring-2030");
    EXPECT_EQ(created.json["redemptions"], 0);
    const auto token = player("gifted", "Gifted_1");

    // Surrounding blanks (also the ideographic space) and letter case do not matter.
    const auto reply = redeem(token, " \t\xE3\x80\x80spring-2030 ");
    ASSERT_EQ(reply.status, 200) << reply.body;
    // Comparing the whole object also fails when the reply gains a field, which checks of single
    // keys would miss.
    EXPECT_EQ(reply.json, Json({{"name", "ダイヤモンド"},
                                {"description", "春のプレゼント"},
                                {"qty", 3},
                                {"granted", true},
                                {"item", "minecraft:diamond"}}));

    const auto list = get("/gift-codes/history?page=1", token);
    ASSERT_EQ(list.status, 200) << list.body;
    EXPECT_EQ(list.json["has_next"], false);
    ASSERT_EQ(history(list.json).size(), 1u);
    auto entry = history(list.json)[0];
    EXPECT_TRUE(entry["id"].is_number_integer());
    // Twenty characters is the length of a UTC time to the second, such as 2024-01-01T00:00:00Z.
    EXPECT_EQ(entry["redeemed_at"].get<std::string>().size(), 20u);
    // The id and the time differ from run to run. They are taken out once their form is checked,
    // so that the rest can be compared as a whole.
    entry.erase("id");
    entry.erase("redeemed_at");
    EXPECT_EQ(entry, Json({{"code", "Spring-2030"},
                           {"name", "ダイヤモンド"},
                           {"item", "minecraft:diamond"},
                           {"qty", 3},
                           {"mc_granted", true}}))
        << "the code as the staff wrote it";

    // The second spelling shows that the check for an earlier use ignores letter case just as the
    // lookup does.
    for (const char *again : {"Spring-2030", "SPRING-2030"}) {
        SCOPED_TRACE(again);
        expectError(redeem(token, again), 409, "gift_code_already_used");
    }
    EXPECT_EQ(history(get("/gift-codes/history", token).json).size(), 1u) << "a refusal records nothing";

    // Another account has its own use, and sees only its own history.
    const auto other = player("other", "Other_1");
    EXPECT_EQ(history(get("/gift-codes/history", other).json), Json::array());
    ASSERT_EQ(redeem(other, "Spring-2030").status, 200);
    EXPECT_EQ(history(get("/gift-codes/history", other).json).size(), 1u);

    // Blanks inside a code are part of it; a code without description answers null.
    ASSERT_EQ(createCode({{"code", "ABCD"}, {"name", "パン"}, {"item", "minecraft:bread"}}).status, 200);
    expectError(redeem(token, "AB CD"), 404, "gift_code_not_found");
    const auto plain = redeem(token, "abcd");
    ASSERT_EQ(plain.status, 200) << plain.body;
    EXPECT_EQ(plain.json["description"], nullptr);
    // A code created without a quantity gives one item.
    EXPECT_EQ(plain.json["qty"], 1);
}

TEST_F(GiftCodeTest, EachRefusalHasItsOwnCodeAndChangesNothing)
{
    const auto token = player("refused", "Refused_1");
    // This account takes the only use of ONE, while the other one never redeems anything, so its
    // history has to stay empty to the end.
    const auto used = player("first-user", "First_1");
    // The start is given with an offset: 09:00 at +09:00 is midnight UTC. It lies far ahead, so
    // the code is never open during the test.
    ASSERT_EQ(createCode({{"code", "LATER"},
                          {"name", "a"},
                          {"item", "minecraft:apple"},
                          {"starts_at", "2999-01-01T09:00:00+09:00"}})
                  .status,
              200);
    ASSERT_EQ(createCode({{"code", "OVER"},
                          {"name", "a"},
                          {"item", "minecraft:apple"},
                          {"starts_at", "2000-01-01T00:00:00Z"},
                          {"ends_at", "2001-01-01T00:00:00Z"}})
                  .status,
              200);
    ASSERT_EQ(
        createCode({{"code", "ONE"}, {"name", "a"}, {"item", "minecraft:apple"}, {"max_redemptions", 1}})
            .status,
        200);
    // A cap of 0 is a valid value and leaves the code used up from the start. Leaving the cap out
    // is different and is answered with null.
    ASSERT_EQ(
        createCode({{"code", "NONE"}, {"name", "a"}, {"item", "minecraft:apple"}, {"max_redemptions", 0}})
            .status,
        200);
    ASSERT_EQ(redeem(used, "ONE").status, 200);

    // ONE'-- and ONE% would reach the code ONE if the text were pasted into SQL or used as a LIKE
    // pattern; both must be unknown codes. The lower-case none finds NONE, so it counts as used up
    // and not as unknown.
    const struct
    {
        const char *code;
        int status;
        const char *error;
    } cases[] = {
        {"NOPE", 404, "gift_code_not_found"}, {"ONE'--", 404, "gift_code_not_found"},
        {"ONE%", 404, "gift_code_not_found"}, {"LATER", 409, "gift_code_not_started"},
        {"OVER", 410, "gift_code_expired"},   {"ONE", 410, "gift_code_exhausted"},
        {"none", 410, "gift_code_exhausted"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        const auto reply = redeem(token, c.code);
        expectError(reply, c.status, c.error);
        EXPECT_FALSE(reply.json.value("message", "").empty());
    }
    EXPECT_EQ(history(get("/gift-codes/history", token).json), Json::array());
    // The one who used the capped code is told so, not that it ran out.
    expectError(redeem(used, "ONE"), 409, "gift_code_already_used");

    // These cover a missing code, wrong types, an empty code, blanks of both kinds, a body that is
    // no object, no body, and JSON cut short. A code of blanks only is a malformed request, not an
    // unknown code.
    for (const char *body : {"{}", R"({"code": 5})", R"({"code": null})", R"({"code": ""})",
                             R"({"code": "   "})", "{\"code\": \"\xE3\x80\x80\"}", "[]", "", "{\"code\":"}) {
        SCOPED_TRACE(body);
        expectError(request("POST", "/gift-codes/redeem", token, body), 400, "validation");
    }
    expectError(request("POST", "/gift-codes/redeem", {}, R"({"code":"ONE"})"), 401, "unauthorized");
}

TEST_F(GiftCodeTest, TheRedemptionWindowFollowsTheClock)
{
    const auto token = player("timed", "Timed_1");
    // This player never redeems inside the window. Otherwise the refusal after the end would be
    // "already used" and would hide the expiry.
    const auto late = player("timed-late", "Timed_2");
    // Open from one day ahead until two days ahead.
    const auto now = Clock::realNow();
    ASSERT_EQ(createCode({{"code", "WINDOW"},
                          {"name", "a"},
                          {"item", "minecraft:apple"},
                          {"starts_at", Clock::toIso(now + 86400)},
                          {"ends_at", Clock::toIso(now + 2 * 86400)}})
                  .status,
              200);
    // The offset counts from real time and replaces the one before, so at(0) brings the server
    // back to the present.
    const auto at = [&](std::int64_t offset) {
        ASSERT_EQ(request("PUT", "/dev/clock", {}, Json({{"offset_seconds", offset}}).dump()).status, 200);
    };
    expectError(redeem(token, "WINDOW"), 409, "gift_code_not_started");
    // The window runs from +86400 to +172800 seconds. The clock is set to +86460 and then to
    // +172860, a minute past each edge, so that the seconds the test itself takes cannot change
    // the result.
    at(86400 + 60);
    ASSERT_EQ(redeem(token, "WINDOW").status, 200);
    at(2 * 86400 + 60);
    expectError(redeem(late, "WINDOW"), 410, "gift_code_expired");
    // A used code says so also after its end.
    expectError(redeem(token, "WINDOW"), 409, "gift_code_already_used");
    at(0);
    EXPECT_EQ(history(get("/gift-codes/history", late).json), Json::array());
}

TEST_F(GiftCodeTest, GrantsWaitForAMainAccountAndAReachableGameServer)
{
    ASSERT_EQ(
        createCode({{"code", "WAIT"}, {"name", "鉄"}, {"item", "minecraft:iron_ingot"}, {"qty", 5}}).status,
        200);
    // Both accounts exist before anything is redeemed; only this one could receive an item at
    // once, and only while the game server is reachable.
    const auto linked = player("linked", "Linked_1");
    const auto unlinked = signIn("unlinked");

    // No main game account: booked, but the item waits.
    auto reply = redeem(unlinked, "WAIT");
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.json["granted"], false);

    // The game server is down: the same for a linked player.
    ASSERT_EQ(request("PUT", "/dev/game-server", {}, R"({"reachable": false})").json,
              Json({{"reachable", false}}));
    reply = redeem(linked, "WAIT");
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.json["granted"], false);
    EXPECT_EQ(history(get("/gift-codes/history", linked).json)[0]["mc_granted"], false);

    ASSERT_EQ(request("PUT", "/dev/game-server", {}, R"({"reachable": true})").json,
              Json({{"reachable", true}}));
    EXPECT_EQ(history(get("/gift-codes/history", linked).json)[0]["mc_granted"], false)
        << "coming back alone delivers nothing";

    // Delivery for one account leaves the others waiting; an account without a main game
    // account keeps waiting until it links one.
    auto delivered = post("/dev/game-server/deliveries", {}, {{"uid", "linked"}});
    ASSERT_EQ(delivered.status, 200) << delivered.body;
    // The answer counts what this call delivered, by kind. The grant of the other account is not
    // in it, as the call names one uid.
    EXPECT_EQ(delivered.json, Json({{"gift_codes", 1}, {"store", 0}}));
    EXPECT_EQ(history(get("/gift-codes/history", linked).json)[0]["mc_granted"], true);
    // Without a uid the call covers all accounts. It still delivers nothing: one grant is already
    // done, and the other account has no main game account yet.
    EXPECT_EQ(post("/dev/game-server/deliveries", {}, Json::object()).json,
              Json({{"gift_codes", 0}, {"store", 0}}));
    EXPECT_EQ(history(get("/gift-codes/history", unlinked).json)[0]["mc_granted"], false);

    ASSERT_EQ(post("/account/links/minecraft", unlinked,
                   {{"otp_code", linkCode("Late_1")}, {"account_type", "main"}})
                  .status,
              200);
    // The refused call must not deliver on the side, or the next call would count 0 and not 1.
    EXPECT_EQ(request("POST", "/dev/game-server/deliveries", {}, "", "text/plain").status, 403)
        << "control calls need the control header";
    EXPECT_EQ(post("/dev/game-server/deliveries", {}, Json::object()).json,
              Json({{"gift_codes", 1}, {"store", 0}}));
    EXPECT_EQ(history(get("/gift-codes/history", unlinked).json)[0]["mc_granted"], true);

    // An unknown uid is an error of its own, not a delivery of zero items.
    expectError(post("/dev/game-server/deliveries", {}, {{"uid", "nobody"}}), 404, "account_not_found");
    // Only a real boolean is taken: text and the number 0 are not converted.
    for (const char *body : {"{}", R"({"reachable": "no"})", R"({"reachable": 0})"}) {
        SCOPED_TRACE(body);
        expectError(request("PUT", "/dev/game-server", {}, body), 400, "validation");
    }
}

TEST_F(GiftCodeTest, HistoryComesNewestFirstInPagesOfTwenty)
{
    const auto token = player("collector", "Collector_1");
    // With 23 entries the first page is full and the second holds three. Many redemptions can fall
    // into the same second, so the order has to hold for equal times too.
    for (int i = 1; i <= 23; ++i) {
        const auto code = "PAGE" + std::to_string(i);
        ASSERT_EQ(
            createCode({{"code", code}, {"name", "item " + std::to_string(i)}, {"item", "minecraft:stone"}})
                .status,
            200);
        ASSERT_EQ(redeem(token, code).status, 200);
    }
    const auto first = get("/gift-codes/history?page=1", token).json;
    ASSERT_EQ(history(first).size(), 20u);
    EXPECT_EQ(first["has_next"], true);
    EXPECT_EQ(history(first)[0]["code"], "PAGE23") << "newest first";
    EXPECT_EQ(get("/gift-codes/history", token).json, first) << "the page defaults to 1";
    const auto second = get("/gift-codes/history?page=2", token).json;
    ASSERT_EQ(history(second).size(), 3u);
    EXPECT_EQ(second["has_next"], false);
    // The second page holds PAGE3, PAGE2 and PAGE1, so index 2 is the very first redemption.
    EXPECT_EQ(history(second)[2]["code"], "PAGE1");
    // A page past the end is a valid request with an empty list, unlike the malformed page values
    // below.
    EXPECT_EQ(get("/gift-codes/history?page=3", token).json,
              Json({{"history", Json::array()}, {"has_next", false}}));
    // 99999999 is a whole number and still refused, so there is an upper bound besides the lower
    // one of 1. An empty value does not fall back to page 1.
    for (const char *page : {"0", "-1", "x", "1.5", "99999999", ""}) {
        SCOPED_TRACE(page);
        expectError(get(std::string("/gift-codes/history?page=") + page, token), 400, "validation");
    }
}

TEST_F(GiftCodeTest, TheControlApiRefusesMalformedCodes)
{
    const Json good = {{"code", "GOOD"}, {"name", "a"}, {"item", "minecraft:apple"}};
    // Copies the valid body and changes one field, so that each row has a single fault. A null
    // value removes the key: it stands for a field left out, not for a JSON null.
    const auto with = [&](const char *key, const Json &value) {
        Json body = good;
        if (value.is_null())
            body.erase(key);
        else
            body[key] = value;
        return body;
    };
    // The code may hold neither a blank nor a letter such as Ä, and 65 characters are one too
    // many, as 64 are accepted below. In the last row both times are valid but the end lies before
    // the start.
    for (const Json &bad :
         {with("code", nullptr), with("code", ""), with("code", "A B"), with("code", "ÄBC"),
          with("code", std::string(65, 'A')), with("code", 7), with("name", nullptr), with("item", nullptr),
          with("qty", 0), with("qty", "2"), with("max_redemptions", -1), with("starts_at", "tomorrow"),
          with("ends_at", "2030-13-01T00:00:00Z"),
          Json({{"code", "GOOD"},
                {"name", "a"},
                {"item", "minecraft:apple"},
                {"starts_at", "2030-01-02T00:00:00Z"},
                {"ends_at", "2030-01-01T00:00:00Z"}})}) {
        SCOPED_TRACE(bad.dump());
        expectError(createCode(bad), 400, "validation");
    }
    ASSERT_EQ(createCode(good).status, 200);
    // The stored code is GOOD, so this differs in case alone. The order matters: the code has to
    // be created first, and the refused rows above must not have taken it.
    expectError(createCode(with("code", "good")), 409, "gift_code_exists");
    const auto created = createCode(with("code", std::string(64, 'z')));
    ASSERT_EQ(created.status, 200) << created.body;
    // Fields left out at creation are answered as null: no start time and no cap.
    EXPECT_EQ(created.json["starts_at"], nullptr);
    EXPECT_EQ(created.json["max_redemptions"], nullptr);
}

TEST_F(GiftCodeTest, SeededCodesCoverEveryState)
{
    ASSERT_EQ(post("/dev/reset", {}, {{"seed", true}}).status, 200);
    // The account comes from the seed, so a token for its uid is enough and no sign-in is needed.
    const auto sakura = makeToken("seed-sakura");
    const auto seen = get("/gift-codes/history", sakura).json;
    ASSERT_EQ(history(seen).size(), 2u);
    // The newer entry comes first, and it is the one whose item has not been delivered yet.
    EXPECT_EQ(history(seen)[0]["code"], "ZELORA2026");
    EXPECT_EQ(history(seen)[0]["mc_granted"], false) << "one grant still waits";
    EXPECT_EQ(history(seen)[1]["code"], "WELCOME");
    EXPECT_EQ(history(seen)[1]["mc_granted"], true);
    expectError(redeem(sakura, "zelora2026"), 409, "gift_code_already_used");

    // A main game account is linked here, so the open codes below can be granted at once.
    const auto newcomer = player("newcomer", "Newcomer_1");
    const struct
    {
        const char *code;
        int status;
        const char *error;
    } cases[] = {{"SUMMER2026", 409, "gift_code_not_started"},
                 {"HALLOWEEN", 410, "gift_code_expired"},
                 {"FIRST3", 410, "gift_code_exhausted"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        expectError(redeem(newcomer, c.code), c.status, c.error);
    }
    for (const char *code : {"ZELORA2026", "WELCOME"}) {
        SCOPED_TRACE(code);
        const auto reply = redeem(newcomer, code);
        ASSERT_EQ(reply.status, 200) << reply.body;
        EXPECT_EQ(reply.json["granted"], true);
    }
}

TEST_F(GiftCodeTest, ADatabaseFromBeforeGiftCodesOpensAndRedeems)
{
    // The server has to let go of the file before it is deleted and built anew.
    stopServer();
    std::filesystem::remove(dbPath);
    {
        Database db(dbPath.string());
        // Stops after the fourth schema step, before the tables for gift codes exist. Starting the
        // server on this file has to run the steps that remain.
        migrate(db, 4);
        db.run("INSERT INTO meta (key, value) VALUES ('seeded', '1')");
        db.run("INSERT INTO accounts (uid, created_at) VALUES ('old-user', '2024-01-01T00:00:00Z')");
    }
    startServer(true);
    const auto token = makeToken("old-user");
    EXPECT_EQ(get("/gift-codes/history", token).json,
              Json({{"history", Json::array()}, {"has_next", false}}));
    ASSERT_EQ(createCode({{"code", "OLD"}, {"name", "a"}, {"item", "minecraft:apple"}}).status, 200);
    const auto reply = redeem(token, "OLD");
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.json["granted"], false) << "no game account linked";
}

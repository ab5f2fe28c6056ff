/*
 * Drives the subscription endpoints over HTTP and checks that the status reply, the account record
 * and the control API tell the same story. Each test signs in, sets a membership through the
 * /dev/accounts control route, then reads it back from /store/subscription and in places from
 * /account/me. The stored row and the server clock are the shared state: a membership counts only
 * while its end lies ahead of that clock, so moving the clock hides or restores it without a
 * write.
 */
#include "ServerFixture.h"

using Membership = ServerTest;

namespace {

// The whole reply for an account with no running membership. It is compared as a complete object,
// so a leftover product, target or expires_at field fails the test as surely as a wrong flag.
const Json noMembership = {{"is_subscription", false}, {"auto_renew", false}, {"period_label", "1か月"}};

} // namespace

TEST_F(Membership, StatusIsTheOneTheAccountRecordShows)
{
    const auto token = signIn("member");
    const auto none = get("/store/subscription", token);
    ASSERT_EQ(none.status, 200) << none.body;
    EXPECT_EQ(none.json, noMembership);

    ASSERT_EQ(post("/account/links/minecraft", token,
                   {{"otp_code", linkCode("Member_mc")}, {"account_type", "main"}})
                  .status,
              200);
    const auto set = request(
        "PUT", "/dev/accounts/member/subscription", {},
        R"({"target":"main","product_id":7,"product_name":"プレミアム","price_coins":800,"auto_renew":true,"renew_error":"coins"})");
    ASSERT_EQ(set.status, 200) << set.body;
    const auto status = get("/store/subscription", token).json;
    EXPECT_EQ(status, set.json);
    EXPECT_EQ(status, get("/account/me", token).json["subscription"]);
    // target_mc_name comes from the link made above, not from the PUT body. expires_at depends on
    // the time of the run, so it is copied from the reply here and only its length is checked
    // below.
    Json expected = {{"is_subscription", true},
                     {"auto_renew", true},
                     {"product_id", 7},
                     {"product_name", "プレミアム"},
                     {"price_coins", 800},
                     {"target", "main"},
                     {"target_mc_name", "Member_mc"},
                     {"renew_error", "coins"},
                     {"period_label", "1か月"},
                     {"expires_at", status.value("expires_at", "")}};
    EXPECT_EQ(status, expected);
    // A UTC time such as 2024-01-01T00:00:00Z has 10 + 1 + 8 + 1 = 20 characters.
    EXPECT_EQ(status["expires_at"].get<std::string>().size(), 20u);
    EXPECT_EQ(get("/store/subscription", signIn("stranger")).json, noMembership) << "per account";

    // An ended membership is reported as none.
    ASSERT_EQ(
        request("PUT", "/dev/accounts/member/subscription", {}, R"({"target":"main","days":-1})").status,
        200);
    EXPECT_EQ(get("/store/subscription", token).json, noMembership);

    ASSERT_EQ(post("/dev/reset", {}, {{"seed", true}}).status, 200);
    const auto sakura = makeToken("seed-sakura");
    const auto seeded = get("/store/subscription", sakura).json;
    EXPECT_EQ(seeded["is_subscription"], true);
    EXPECT_EQ(seeded["auto_renew"], true);
    EXPECT_EQ(seeded, get("/account/me", sakura).json["subscription"]);
}

TEST_F(Membership, AutoRenewSwitchesAndAnswersTheNewStatus)
{
    const auto token = signIn("renewer");
    const auto other = signIn("bystander");
    ASSERT_EQ(
        request("PUT", "/dev/accounts/renewer/subscription", {}, R"({"target":"sub","auto_renew":true})")
            .status,
        200);
    ASSERT_EQ(
        request("PUT", "/dev/accounts/bystander/subscription", {}, R"({"target":"main","auto_renew":true})")
            .status,
        200);
    const auto before = get("/store/subscription", token).json;

    // The membership starts with renewal on, so this order covers both real changes and both
    // repeats: on to off, off to off, off to on, on to on, on to off. A repeat must succeed like a
    // change.
    for (const bool enabled : {false, false, true, true, false}) {
        SCOPED_TRACE(enabled);
        const auto reply = post("/store/subscription/auto-renew", token, {{"enabled", enabled}});
        ASSERT_EQ(reply.status, 200) << reply.body;
        // Starting from the first status means that a shifted expires_at or a lost product field
        // fails too, not just a wrong auto_renew.
        Json expected = before;
        expected["auto_renew"] = enabled;
        EXPECT_EQ(reply.json, expected) << "only the renewal changes";
        EXPECT_EQ(get("/store/subscription", token).json, expected);
        EXPECT_EQ(get("/account/me", token).json["subscription"], expected);
    }
    // The loop ends with renewal off for the first account while this one began with it on, so an
    // update that reached beyond its own account would show here.
    EXPECT_EQ(get("/store/subscription", other).json["auto_renew"], true) << "other accounts keep theirs";
}

TEST_F(Membership, AutoRenewRefusals)
{
    const auto token = signIn("refused");
    expectError(post("/store/subscription/auto-renew", token, {{"enabled", true}}), 409, "not_subscribed");
    EXPECT_EQ(get("/store/subscription", token).json, noMembership);

    ASSERT_EQ(request("PUT", "/dev/accounts/refused/subscription", {},
                      R"({"target":"main","days":1,"auto_renew":true})")
                  .status,
              200);
    const auto running = get("/store/subscription", token).json;
    // Only a JSON object with a real boolean under "enabled" is accepted: a missing key, null, the
    // string "false", the number 0, an array, an empty body and cut-off JSON are each refused.
    for (const char *body : {"{}", R"({"enabled":null})", R"({"enabled":"false"})", R"({"enabled":0})",
                             R"({"auto_renew":false})", "[false]", "", "{\"enabled\": "}) {
        SCOPED_TRACE(body);
        expectError(request("POST", "/store/subscription/auto-renew", token, body), 400, "validation");
    }
    expectError(request("GET", "/store/subscription/auto-renew", token), 405, "not_found");
    expectError(request("PUT", "/store/subscription", token, R"({"enabled":false})"), 405, "not_found");
    EXPECT_EQ(get("/store/subscription", token).json, running) << "a refused change changes nothing";

    // Once the period has ended there is nothing to switch, and the stored row stays as it was.
    ASSERT_EQ(request("PUT", "/dev/clock", {}, R"({"offset_seconds": 86460})").status, 200);
    // 86460 seconds is one day plus a minute, just past the end of the one-day membership.
    expectError(post("/store/subscription/auto-renew", token, {{"enabled", false}}), 409, "not_subscribed");
    EXPECT_EQ(get("/store/subscription", token).json, noMembership);
    // Turning the clock back brings the membership into view again. Were the row deleted or its
    // renewal switched by the refused request, this comparison with the earlier status would fail.
    ASSERT_EQ(request("PUT", "/dev/clock", {}, R"({"offset_seconds": 0})").status, 200);
    EXPECT_EQ(get("/store/subscription", token).json, running);

    // After the control API ends it, likewise.
    ASSERT_EQ(request("DELETE", "/dev/accounts/refused/subscription").status, 200);
    expectError(post("/store/subscription/auto-renew", token, {{"enabled", true}}), 409, "not_subscribed");
}

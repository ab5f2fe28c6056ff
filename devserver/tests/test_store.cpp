/*
 * Exercises the coin store over HTTP: the catalogue with its pictures, redeeming, memberships and
 * their renewal, deposits, refunds and the paged history. A test loads the seeded catalogue first,
 * then makes a shopper with a chosen balance, because the reset behind the seed would come too
 * late once accounts exist. Time is moved by shifting the server's clock through a control
 * endpoint, after which an ordinary read shows the renewals that fell due. Balance, history and
 * subscription are read through separate endpoints and must agree with one another after each
 * step.
 */
#include "ServerFixture.h"

#include "Clock.h"
#include "Database.h"
#include "Migrations.h"

#include <set>

namespace {

// The image_url values in replies start with this prefix. It is cut off again before a picture is
// fetched, since the request helpers take a path.
const std::string base = "http://127.0.0.1:8790";

} // namespace

// Helpers that return nothing use ASSERT, which leaves the helper but not the calling test, so a
// test goes on after a failed clock change or catalogue load.
class StoreTest : public ServerTest
{
protected:
    // A signed-in account with a main game account and some coins.
    std::string shopper(const std::string &uid, std::int64_t coins)
    {
        // The game name is made of the first ten characters of the uid, so "buyer" becomes
        // "buyer_mc" and a long uid still gives at most 13 characters. Two uids with the same
        // first ten characters would get the same name. The coins are set to the given balance,
        // not added, and this writes no history line.
        const auto token = signIn(uid);
        const auto linked =
            post("/account/links/minecraft", token,
                 {{"otp_code", linkCode(uid.substr(0, 10) + "_mc")}, {"account_type", "main"}});
        EXPECT_EQ(linked.status, 200) << linked.body;
        EXPECT_EQ(
            request("PUT", "/dev/accounts/" + uid + "/coins", {}, Json({{"balance", coins}}).dump()).status,
            200);
        return token;
    }

    // Seeds the catalogue only: the tests start from an empty database.
    void loadCatalogue() { ASSERT_EQ(post("/dev/reset", {}, {{"seed", true}}).status, 200); }

    // Sends all three fields each time; tests for missing or mistyped fields post their own body.
    Reply redeem(const std::string &token, std::int64_t product, const char *target = "main",
                 bool autoRenew = false)
    {
        return post("/store/redeem", token,
                    {{"product_id", product}, {"target", target}, {"auto_renew", autoRenew}});
    }

    std::int64_t coins(const std::string &token) { return get("/store/coins", token).json["balance"]; }
    Json history(const std::string &token, int page = 1)
    {
        return get("/store/history?page=" + std::to_string(page), token).json;
    }
    void clockAt(std::int64_t offset)
    {
        // The offset counts from the real time and replaces the previous one, so calls do not add
        // up. Callers compute it as target time minus Clock::realNow().
        ASSERT_EQ(request("PUT", "/dev/clock", {}, Json({{"offset_seconds", offset}}).dump()).status, 200);
    }
};

TEST_F(StoreTest, TheCatalogueHasEveryCategoryAndPicturesOfItsOwn)
{
    loadCatalogue();
    const auto token = signIn("browser");
    const auto reply = get("/store/products", token);
    ASSERT_EQ(reply.status, 200) << reply.body;
    const auto &products = reply.json["products"];
    std::set<std::int64_t> categories;
    // Starts below the smallest category, so the first product passes the order check.
    std::int64_t previous = 0;
    for (const auto &p : products) {
        SCOPED_TRACE(p.dump());
        categories.insert(p["category"].get<std::int64_t>());
        EXPECT_GE(p["category"].get<std::int64_t>(), previous) << "by category";
        previous = p["category"];
        EXPECT_TRUE(p["id"].is_number_integer());
        EXPECT_TRUE(p["name"].is_string());
        EXPECT_TRUE(p["kind"] == "redeemable" || p["kind"] == "coin_topup");
        // The single-product endpoint must answer the very same object as the entry in the list.
        EXPECT_EQ(get("/store/products/" + std::to_string(p["id"].get<int>()), token).json, p);
        if (p["image_url"].is_string()) {
            const auto url = p["image_url"].get<std::string>();
            // Searching backwards from position 0 can only match at the start, so this is a prefix
            // test. It has to be fatal, because the next step cuts off base.size() characters.
            ASSERT_EQ(url.rfind(base + "/store-images/", 0), 0u);
            // Pictures are fetched without a token, unlike the product data.
            const auto picture = get(url.substr(base.size()));
            EXPECT_EQ(picture.status, 200);
            EXPECT_EQ(picture.header("Content-Type"), "image/png");
            // A PNG file begins with a byte outside ASCII, followed by the letters "PNG", hence
            // the start at 1.
            EXPECT_EQ(picture.body.substr(1, 3), "PNG");
        }
    }
    for (std::int64_t c = 1; c <= 6; ++c)
        EXPECT_TRUE(categories.count(c)) << c;
    EXPECT_TRUE(categories.count(9)) << "a category the client does not know";

    const auto product = [&](int id) { return get("/store/products/" + std::to_string(id), token).json; };
    EXPECT_EQ(product(1)["is_subscription"], true);
    EXPECT_EQ(product(1)["subscription_period"], "1か月");
    EXPECT_EQ(product(1)["price_coins"], 500);
    EXPECT_EQ(product(3)["category"], 1);
    EXPECT_EQ(product(3)["is_subscription"], false) << "a one-off pack among the plans";
    // A product without a picture has image_url as null; its picture path below must answer 404.
    EXPECT_EQ(product(11)["image_url"], nullptr);
    // A top-up is not paid for in coins, so price_coins is absent altogether and not null or 0.
    const auto topup = product(70);
    EXPECT_EQ(topup["kind"], "coin_topup");
    EXPECT_FALSE(topup.contains("price_coins"));
    EXPECT_EQ(topup["category_label"], "コインチャージ");
    EXPECT_EQ(topup["rc_product_id"], "zlr_coins_500");

    // The id is part of the path here, so text that is no valid id counts as an unknown product
    // and gives 404, not the 400 that a malformed id in a redeem body gets.
    for (const char *path : {"/store/products/999", "/store/products/abc", "/store/products/-1"}) {
        SCOPED_TRACE(path);
        expectError(get(path, token), 404, "not_found");
    }
    // Covers a product without a picture, an unknown id, a missing and a wrong extension, an
    // encoded slash leading out of the directory, and an empty id.
    for (const char *path : {"/store-images/11.png", "/store-images/999.png", "/store-images/1",
                             "/store-images/1.jpg", "/store-images/..%2F1.png", "/store-images/.png"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(get(path).status, 404);
    }
}

TEST_F(StoreTest, RedeemingDebitsCoinsAndBooksOneLine)
{
    loadCatalogue();
    const auto token = shopper("buyer", 1000);
    const auto reply = redeem(token, 20);
    // Product 20 costs 300, which takes the balance from 1000 to 700.
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.json["granted"], true);
    EXPECT_EQ(reply.json["balance"], 700);
    EXPECT_FALSE(reply.json.contains("subscription")) << "a one-off perk";
    EXPECT_EQ(coins(token), 700);

    const auto list = history(token);
    ASSERT_EQ(list["history"].size(), 1u);
    auto line = list["history"][0];
    EXPECT_EQ(line["id"], reply.json["history_id"]);
    // An ISO time in UTC down to the second, such as 2024-01-01T00:00:00Z, has 20 characters.
    EXPECT_EQ(line["occurred_at"].get<std::string>().size(), 20u);
    // The id and the time differ from run to run. They are checked on their own and then removed
    // from this copy, so that the rest can be compared as a whole.
    line.erase("id");
    line.erase("occurred_at");
    EXPECT_EQ(line, Json({{"key", "redeem-" + std::to_string(reply.json["history_id"].get<int>())},
                          {"type", "redeem"},
                          {"product_id", 20},
                          {"title", "羽根エフェクト"},
                          {"category", 3},
                          {"kind", "redeemable"},
                          {"image_url", base + "/store-images/20.png"},
                          {"amount", -300},
                          {"target", "main"},
                          {"target_mc_name", "buyer_mc"},
                          {"status", "granted"},
                          {"is_subscription", false},
                          {"is_renewal", false},
                          {"source", nullptr}}));

    // A perk can be redeemed again; the price of the last coins is exact.
    ASSERT_EQ(request("PUT", "/dev/accounts/buyer/coins", {}, R"({"balance": 300})").status, 200);
    // A balance of 300 for a price of 300 is enough, so the check must refuse only when the price
    // is above the balance.
    ASSERT_EQ(redeem(token, 20).json["balance"], 0);
}

TEST_F(StoreTest, RefusedRedemptionsChangeNothing)
{
    loadCatalogue();
    const auto token = shopper("refused", 250);
    // The membership is set through the control endpoint, which charges nothing and books nothing:
    // the balance is still 250 and the history empty after the refusals.
    ASSERT_EQ(request("PUT", "/dev/accounts/refused/subscription", {}, R"({"target":"main"})").status, 200);
    const auto membership = get("/store/subscription", token).json;
    // Some rows also fix which refusal wins. Product 1 costs 500 and the balance is 250, yet the
    // answer is already_subscribed, so the membership is checked before the coins. Product 30
    // costs exactly 250, so its refusal can only come from the sub account that is not linked.
    const struct
    {
        Json body;
        int status;
        const char *error;
    } cases[] = {
        {{{"product_id", 20}, {"target", "main"}}, 409, "insufficient_coins"},
        {{{"product_id", 999}, {"target", "main"}}, 404, "not_found"},
        {{{"product_id", 70}, {"target", "main"}}, 409, "not_redeemable"},
        {{{"product_id", 30}, {"target", "sub"}}, 404, "target_not_linked"},
        {{{"product_id", 2}, {"target", "main"}}, 409, "already_subscribed"},
        {{{"product_id", 1}, {"target", "main"}, {"auto_renew", true}}, 409, "already_subscribed"},
        {{{"target", "main"}}, 400, "validation"},
        {{{"product_id", "20"}, {"target", "main"}}, 400, "validation"},
        {{{"product_id", 20}, {"target", "both"}}, 400, "validation"},
        {{{"product_id", 20}}, 400, "validation"},
        {{{"product_id", 20}, {"target", "main"}, {"auto_renew", "yes"}}, 400, "validation"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body.dump());
        expectError(post("/store/redeem", token, c.body), c.status, c.error);
    }
    expectError(request("POST", "/store/redeem", token, "[]"), 400, "validation");
    EXPECT_EQ(coins(token), 250);
    EXPECT_EQ(history(token), Json({{"history", Json::array()}, {"has_next", false}}));
    // Compared with the snapshot taken before, so a refused plan cannot have altered the running
    // one in any field shown.
    EXPECT_EQ(get("/store/subscription", token).json, membership);

    // One-off perks stay redeemable beside a membership.
    const auto perk = redeem(token, 30);
    ASSERT_EQ(perk.status, 200) << perk.body;
    EXPECT_EQ(perk.json["balance"], 0);
}

TEST_F(StoreTest, PerksWaitWhileTheGameServerIsAway)
{
    loadCatalogue();
    const auto token = shopper("waiting", 1000);
    // The server has to be marked away before redeeming, as a redemption made while it is
    // reachable is granted at once.
    ASSERT_EQ(request("PUT", "/dev/game-server", {}, R"({"reachable": false})").status, 200);
    const auto reply = redeem(token, 40);
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.json["granted"], false);
    EXPECT_EQ(reply.json["balance"], 850) << "paid now, granted later";
    EXPECT_EQ(history(token)["history"][0]["status"], "pending");

    ASSERT_EQ(request("PUT", "/dev/game-server", {}, R"({"reachable": true})").status, 200);
    // The delivery of waiting items is asked for explicitly and for one account; "store" is the
    // number of store items it handed over, here the single perk from above.
    const auto delivered = post("/dev/game-server/deliveries", {}, {{"uid", "waiting"}});
    ASSERT_EQ(delivered.status, 200) << delivered.body;
    EXPECT_EQ(delivered.json["store"], 1);
    EXPECT_EQ(history(token)["history"][0]["status"], "granted");
    // With the game server back, the next redemption is granted directly and does not wait for a
    // delivery.
    EXPECT_EQ(redeem(token, 40).json["granted"], true);
}

TEST_F(StoreTest, AMembershipRunsOneAtATimeAndRenewsFromTheBalance)
{
    loadCatalogue();
    // Enough for exactly two periods at 500 with 100 left over: 600 after the purchase, 100 after
    // the first renewal, too little for the second.
    const auto token = shopper("member", 1100);
    const auto reply = redeem(token, 1, "main", true);
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.json["balance"], 600);
    const auto status = reply.json["subscription"];
    EXPECT_EQ(status["is_subscription"], true);
    EXPECT_EQ(status["auto_renew"], true);
    EXPECT_EQ(status["product_id"], 1);
    EXPECT_EQ(status["price_coins"], 500);
    EXPECT_EQ(status["target_mc_name"], "member_mc");
    EXPECT_EQ(get("/store/subscription", token).json, status);
    // Neither a different plan nor the same one can be bought on top, even though 600 coins would
    // pay for the second.
    expectError(redeem(token, 2), 409, "already_subscribed");
    expectError(redeem(token, 1), 409, "already_subscribed");

    // At the period end the price comes from the balance and the plan runs another month.
    const auto firstEnd = Clock::fromIso(status["expires_at"]).value();
    // Read once and used for both clock changes below, so the two offsets are measured from the
    // same moment.
    const auto now = Clock::realNow();
    // Puts the server's clock about a minute past the period end, so the renewal is due when the
    // next request comes in.
    clockAt(firstEnd - now + 60);
    auto renewed = get("/store/subscription", token).json;
    EXPECT_EQ(renewed["is_subscription"], true);
    // The new period is 30 days counted from the old end, not from the moment the renewal was
    // noticed a minute later, so no time is lost or gained.
    EXPECT_EQ(renewed["expires_at"], Clock::toIso(firstEnd + 30 * 86400));
    EXPECT_FALSE(renewed.contains("renew_error"));
    EXPECT_EQ(coins(token), 100);
    // The newest line comes first, so the renewal is at index 0 and the original purchase at index
    // 1.
    auto lines = history(token)["history"];
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["is_renewal"], true);
    EXPECT_EQ(lines[0]["is_subscription"], true);
    EXPECT_EQ(lines[0]["amount"], -500);
    EXPECT_EQ(lines[0]["occurred_at"], status["expires_at"]) << "booked at the period end";
    EXPECT_EQ(lines[1]["is_renewal"], false);

    // At the next end the balance is short: the plan stops renewing and ends, nothing is charged.
    clockAt(firstEnd + 30 * 86400 - now + 60);
    EXPECT_EQ(get("/store/subscription", token).json["is_subscription"], false);
    EXPECT_EQ(coins(token), 100);
    EXPECT_EQ(history(token)["history"].size(), 2u);
    {
        // The endpoint now reports no subscription, so the stored row is read directly to see why
        // it ended: renewal switched off, with the error recorded.
        Database side(dbPath.string());
        auto st = side.prepare("SELECT auto_renew, renew_error FROM subscriptions s JOIN accounts a"
                               " ON a.id = s.account_id WHERE a.uid = 'member'");
        ASSERT_TRUE(st.step());
        EXPECT_EQ(st.integer(0), 0);
        EXPECT_EQ(st.optionalText(1), std::optional<std::string>("insufficient_coins"));
    }
    // A new plan can be redeemed once there are coins again.
    ASSERT_EQ(request("PUT", "/dev/accounts/member/coins", {}, R"({"balance": 1200})").status, 200);
    const auto next = redeem(token, 2);
    ASSERT_EQ(next.status, 200) << next.body;
    // The new plan must start without the renew_error of the one that ended, and with auto_renew
    // off because redeem leaves it off by default.
    EXPECT_EQ(next.json["subscription"]["product_id"], 2);
    EXPECT_EQ(next.json["subscription"]["auto_renew"], false);
    EXPECT_FALSE(next.json["subscription"].contains("renew_error"));
}

TEST_F(StoreTest, AMembershipWithoutRenewalEndsWithoutCharge)
{
    loadCatalogue();
    const auto token = shopper("lapsing", 5000);
    const auto reply = redeem(token, 1);
    ASSERT_EQ(reply.status, 200) << reply.body;
    const auto end = Clock::fromIso(reply.json["subscription"]["expires_at"]).value();
    clockAt(end - Clock::realNow() + 60);
    EXPECT_EQ(get("/store/subscription", token).json["is_subscription"], false);
    // 5000 less one price of 500. There are coins for more periods, so it is the missing
    // auto_renew that prevents the charge.
    EXPECT_EQ(coins(token), 4500);
    EXPECT_EQ(history(token)["history"].size(), 1u);
}

TEST_F(StoreTest, RefundsAndDepositsThroughTheControlApi)
{
    loadCatalogue();
    const auto token = shopper("refunded", 0);
    // The amount of the deposit and the product are separate inputs: 1000 coins are booked, while
    // the title comes from product 71 and reads 1200.
    const auto deposit = post("/dev/accounts/refunded/coin-deposits", {},
                              {{"amount", 1000}, {"source", "in_app_purchase"}, {"product_id", 71}});
    ASSERT_EQ(deposit.status, 200) << deposit.body;
    EXPECT_EQ(deposit.json["balance"], 1000);
    EXPECT_EQ(deposit.json["entry"]["type"], "deposit");
    EXPECT_EQ(deposit.json["entry"]["title"], "コイン 1200");
    EXPECT_EQ(deposit.json["entry"]["source"], "in_app_purchase");
    EXPECT_EQ(deposit.json["entry"]["key"],
              "deposit-" + std::to_string(deposit.json["entry"]["id"].get<int>()));
    const auto grant = post("/dev/accounts/refunded/coin-deposits", {}, {{"amount", 100}});
    ASSERT_EQ(grant.status, 200) << grant.body;
    // A deposit without a source keeps the key with a null value.
    EXPECT_EQ(grant.json["entry"]["source"], nullptr);

    // The two deposits make 1100 coins; the perk takes 600 and the plan 500, which leaves 0.
    const auto perk = redeem(token, 50);
    const auto plan = redeem(token, 1, "main", true);
    ASSERT_EQ(plan.status, 200) << plan.body;
    EXPECT_EQ(coins(token), 0);
    const auto refund = [&](std::int64_t id) {
        return post("/dev/accounts/refunded/coin-history/" + std::to_string(id) + "/refund", {},
                    Json::object());
    };

    auto back = refund(perk.json["history_id"]);
    ASSERT_EQ(back.status, 200) << back.body;
    EXPECT_EQ(back.json["balance"], 600);
    EXPECT_EQ(back.json["entry"]["status"], "refunded");
    EXPECT_EQ(back.json["entry"]["amount"], -600) << "the line keeps its amount";
    // The second attempt is refused, so the 600 coins cannot come back twice.
    expectError(refund(perk.json["history_id"]), 409, "already_refunded");

    // A refunded membership ends; refunding the line of an earlier period does not end the next.
    ASSERT_EQ(request("PUT", "/dev/accounts/refunded/coins", {}, R"({"balance": 500})").status, 200);
    clockAt(Clock::fromIso(plan.json["subscription"]["expires_at"]).value() - Clock::realNow() + 60);
    // Reading the history is enough to have the due renewal booked; no subscription request is
    // made first.
    ASSERT_EQ(history(token)["history"][0]["is_renewal"], true);
    const auto renewal = history(token)["history"][0]["id"].get<std::int64_t>();
    // The first period is already over, so its 500 coins come back while the membership runs on.
    // Refunding the line of the current period below is what ends it.
    ASSERT_EQ(refund(plan.json["history_id"]).status, 200);
    EXPECT_EQ(get("/store/subscription", token).json["is_subscription"], true);
    EXPECT_EQ(coins(token), 500) << "the renewal spent the 500; the first period's came back";
    ASSERT_EQ(refund(renewal).status, 200);
    EXPECT_EQ(get("/store/subscription", token).json["is_subscription"], false);
    EXPECT_EQ(coins(token), 1000);

    // Taking back a deposit needs the coins to be there.
    ASSERT_EQ(request("PUT", "/dev/accounts/refunded/coins", {}, R"({"balance": 999})").status, 200);
    expectError(refund(deposit.json["entry"]["id"]), 409, "insufficient_coins");
    EXPECT_EQ(coins(token), 999);
    ASSERT_EQ(refund(grant.json["entry"]["id"]).status, 200);
    EXPECT_EQ(coins(token), 899);

    expectError(refund(999999), 404, "not_found");
    const auto other = shopper("rival", 500);
    const auto theirs = redeem(other, 40);
    // A line of another account answers the same 404 as an id that does not exist.
    expectError(refund(theirs.json["history_id"]), 404, "not_found");
    // The last row names a product that exists but is a perk and not a coin top-up, so it is not
    // found as far as deposits are concerned.
    const struct
    {
        Json body;
        int status;
        const char *error;
    } badDeposits[] = {
        {{{"amount", 0}}, 400, "validation"},
        {{{"amount", -5}}, 400, "validation"},
        {{{"amount", "5"}}, 400, "validation"},
        {{{"amount", 5}, {"source", "card"}}, 400, "validation"},
        {{{"amount", 5}, {"product_id", 20}}, 404, "not_found"},
    };
    for (const auto &bad : badDeposits) {
        SCOPED_TRACE(bad.body.dump());
        expectError(post("/dev/accounts/refunded/coin-deposits", {}, bad.body), bad.status, bad.error);
    }
    expectError(post("/dev/accounts/nobody/coin-deposits", {}, {{"amount", 5}}), 404, "account_not_found");
    EXPECT_EQ(coins(token), 899);
}

TEST_F(StoreTest, CoinHistoryComesInPagesOfTwenty)
{
    loadCatalogue();
    // The reset brings seeded players along with the catalogue; this one has more than one page of
    // history.
    const auto mint = makeToken("seed-mint");
    const auto first = history(mint, 1);
    ASSERT_EQ(first["history"].size(), 20u);
    EXPECT_EQ(first["has_next"], true);
    const auto second = history(mint, 2);
    EXPECT_EQ(second["has_next"], false);
    ASSERT_FALSE(second["history"].empty());
    EXPECT_EQ(get("/store/history", mint).json, first) << "the page defaults to 1";

    std::set<std::string> keys;
    // Sorts after any ISO time with a year before 9999, so the first line passes. Comparing these
    // times as text is valid because they all have the same UTC form.
    std::string previous = "9999";
    std::int64_t sum = 0;
    // Both pages go through one pass, so a line repeated on page two or out of order at the border
    // is found as well.
    for (const auto &page : {first, second}) {
        for (const auto &line : page["history"]) {
            EXPECT_TRUE(keys.insert(line["key"].get<std::string>()).second);
            EXPECT_LE(line["occurred_at"].get<std::string>(), previous);
            previous = line["occurred_at"];
            // A refunded line keeps its negative amount although the coins came back, so it has to
            // count as nothing: a refunded -600 left in the sum would put it 600 below the
            // balance.
            if (line["status"] != "refunded")
                sum += line["amount"].get<std::int64_t>();
        }
    }
    EXPECT_EQ(coins(mint), sum) << "the seeded history adds up to the balance";
    const auto sakura = makeToken("seed-sakura");
    std::int64_t sakuraSum = 0;
    const auto sakuraLines = history(sakura);
    // Five lines fit on one page, so no second page is needed for the sum.
    ASSERT_EQ(sakuraLines["history"].size(), 5u) << sakuraLines;
    for (const auto &line : sakuraLines["history"]) {
        if (line["status"] != "refunded")
            sakuraSum += line["amount"].get<std::int64_t>();
    }
    EXPECT_EQ(coins(sakura), sakuraSum);

    // Past the end the page is empty, whereas the values below, including the very large number,
    // are refused.
    EXPECT_EQ(history(mint, 3), Json({{"history", Json::array()}, {"has_next", false}}));
    for (const char *page : {"0", "x", "-2", "99999999"}) {
        SCOPED_TRACE(page);
        expectError(get(std::string("/store/history?page=") + page, mint), 400, "validation");
    }
}

TEST_F(StoreTest, ADatabaseFromBeforeTheStoreKeepsItsMembership)
{
    stopServer();
    std::filesystem::remove(dbPath);
    {
        Database db(dbPath.string());
        // Builds the file at schema 5, so that starting the server has to take an account with
        // coins and a running membership through the later steps.
        migrate(db, 5);
        db.run("INSERT INTO meta (key, value) VALUES ('seeded', '1')");
        db.run("INSERT INTO accounts (uid, created_at, coins) VALUES ('old-member', '2024-01-01T00:00:00Z', "
               "40)");
        // The account id is an argument and so is evaluated before this insert runs; it is still
        // the id of the account inserted just above.
        db.run("INSERT INTO subscriptions (account_id, product_id, product_name, price_coins, target, "
               "expires_at,"
               " auto_renew) VALUES (?, 1, 'メンバーシップ', 500, 'main', '2999-01-01T00:00:00Z', 1)",
               db.lastInsertId());
    }
    startServer(true);
    const auto token = makeToken("old-member");
    // The period ends far in the future, so auto_renew does not fall due and the 40 coins stay
    // untouched.
    EXPECT_EQ(get("/store/subscription", token).json["expires_at"], "2999-01-01T00:00:00Z");
    // The upgrade itself adds neither products nor history lines; the membership stays valid
    // without its product in the catalogue.
    EXPECT_EQ(get("/store/products", token).json, Json({{"products", Json::array()}}));
    EXPECT_EQ(history(token), Json({{"history", Json::array()}, {"has_next", false}}));
    EXPECT_EQ(coins(token), 40);
}

TEST_F(StoreTest, TheSeededMembershipRenewsAtItsEnd)
{
    loadCatalogue();
    const auto sakura = makeToken("seed-sakura");
    const auto before = get("/store/subscription", sakura).json;
    ASSERT_EQ(before["auto_renew"], true);
    // The end date is taken from the reply and not written as a constant, so the test does not
    // depend on the dates in the seed.
    const auto end = Clock::fromIso(before["expires_at"]).value();
    clockAt(end - Clock::realNow() + 60);
    const auto after = get("/store/subscription", sakura).json;
    EXPECT_EQ(after["is_subscription"], true);
    EXPECT_EQ(after["expires_at"], Clock::toIso(end + 30 * 86400));
    // The seeded balance is 1200, and one renewal takes the 500 of the plan.
    EXPECT_EQ(coins(sakura), 1200 - 500);
    const auto lines = history(sakura);
    EXPECT_EQ(lines["history"][0]["is_renewal"], true);
    EXPECT_EQ(lines["history"][0]["target_mc_name"], "Sakura_mc");
    EXPECT_EQ(get("/account/me", sakura).json["subscription"], after) << "the account record agrees";
}

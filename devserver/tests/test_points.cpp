/*
 * Checks the points history endpoint against the balance endpoint on a test server. The walk
 * helper follows one slot's history page by page, and the tests compare its bookings with the
 * balance and its page sizes with the expected ones. The first test needs the seeded reset before
 * it makes tokens for the seeded accounts; the second signs in a new player and books its own
 * points step by step.
 */
#include "ServerFixture.h"

#include <set>

using PointHistory = ServerTest;

namespace {

// The same bookings twice: pages keeps each raw reply so page sizes stay visible, transactions
// flattens them in the order served.
struct Walk
{
    std::vector<Json> pages;
    std::vector<Json> transactions;
};

std::int64_t signedAmount(const Json &t)
{
    // Amounts are served positive and the direction carries the sign: a purchase of 50 counts as
    // -50, a sale of 50 as 50.
    const auto direction = t["direction"].get<std::string>();
    const auto amount = t["amount"].get<std::int64_t>();
    return direction == "purchase" || direction == "sent" ? -amount : amount;
}

} // namespace

class PointPages : public ServerTest
{
protected:
    // Reads every page of one slot's history, checking the paging on the way.
    Walk walk(const std::string &token, const std::string &target)
    {
        Walk result;
        // The cap ends the loop even if has_next never turns false.
        for (int page = 1; page <= 100; ++page) {
            const auto reply =
                get("/points/transactions?target=" + target + "&page=" + std::to_string(page), token);
            EXPECT_EQ(reply.status, 200) << reply.body;
            result.pages.push_back(reply.json);
            for (const auto &t : reply.json["transactions"])
                result.transactions.push_back(t);
            if (!reply.json.value("has_next", false))
                break;
            // Reached only when another page was promised, so the last page may hold fewer than 20
            // bookings, or none.
            EXPECT_EQ(reply.json["transactions"].size(), 20u) << "only the last page is short";
        }
        return result;
    }
};

TEST_F(PointPages, SeededHistoriesRunOverSeveralPagesInEveryDirection)
{
    ASSERT_EQ(post("/dev/reset", {}, {{"seed", true}}).status, 200);
    const auto sakura = makeToken("seed-sakura");
    const auto history = walk(sakura, "main");
    EXPECT_GE(history.pages.size(), 3u);
    EXPECT_EQ(history.pages.back()["has_next"], false);

    std::set<std::string> directions;
    std::set<std::int64_t> ids;
    std::int64_t sum = 0;
    int transfers = 0;
    // Timestamps are compared as text, and this start value sorts after the usual four-digit
    // years. Equal timestamps pass.
    std::string previous = "9999";
    for (const auto &t : history.transactions) {
        SCOPED_TRACE(t.dump());
        directions.insert(t["direction"].get<std::string>());
        EXPECT_TRUE(ids.insert(t["id"].get<std::int64_t>()).second) << "no booking on two pages";
        EXPECT_GT(t["amount"].get<std::int64_t>(), 0);
        EXPECT_LE(t["timestamp"].get<std::string>(), previous) << "newest first across pages";
        previous = t["timestamp"].get<std::string>();
        // Transfers name the other player; bonuses show their reason instead.
        if (t["peer_uuid"].is_string()) {
            EXPECT_NE(t["peer_name"], t["reason"]);
            ++transfers;
        } else {
            EXPECT_EQ(t["peer_name"], t["reason"]);
        }
        sum += signedAmount(t);
    }
    EXPECT_GE(transfers, 10);
    EXPECT_EQ(directions, (std::set<std::string>{"purchase", "sale", "sent", "received"}));
    EXPECT_EQ(get("/points/balance?target=main", sakura).json["points"], sum) << "the history adds up";

    // The sub account of seed-kuro has a history of its own.
    const auto kuro = makeToken("seed-kuro");
    const auto main = walk(kuro, "main");
    const auto sub = walk(kuro, "sub");
    // An empty history would sum to zero and could match a zero balance without testing anything.
    ASSERT_FALSE(sub.transactions.empty());
    std::int64_t subSum = 0;
    for (const auto &t : sub.transactions) {
        subSum += signedAmount(t);
        for (const auto &m : main.transactions)
            EXPECT_NE(t["id"], m["id"]);
    }
    EXPECT_EQ(get("/points/balance?target=sub", kuro).json["points"], subSum);
}

TEST_F(PointPages, EachSlotPagesByTwentyWithHasNextAtTheBoundaries)
{
    const auto token = signIn("pager");
    for (const auto &[name, type] : {std::pair{"Pager_main", "main"}, std::pair{"Pager_sub", "sub"}}) {
        ASSERT_EQ(
            post("/account/links/minecraft", token, {{"otp_code", linkCode(name)}, {"account_type", type}})
                .status,
            200);
    }
    const auto book = [&](const char *target, int count) {
        // Amounts run 1, 2, 3 and so on. ASSERT_EQ returns from the lambda only, which is why the
        // lambda must return void.
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(post("/dev/accounts/pager/points", {}, {{"target", target}, {"amount", i + 1}}).status,
                      200);
    };
    // Booked so far per slot, and the page sizes expected for it.
    const struct
    {
        const char *target;
        int add;
        std::vector<size_t> pages;
    } steps[] = {
        {"main", 0, {0}},  {"sub", 1, {1}},        {"main", 20, {20}},       {"main", 1, {20, 1}},
        {"sub", 19, {20}}, {"main", 19, {20, 20}}, {"main", 1, {20, 20, 1}}, {"sub", 1, {20, 1}},
    };
    // Bookings add up across steps: main receives 0, 20, 1, 19 and 1, so 41 in the end and pages
    // of 20, 20 and 1. An exactly full last page, as with 20 or 40 bookings, must not promise
    // another one.
    for (const auto &step : steps) {
        SCOPED_TRACE(std::string(step.target) + " +" + std::to_string(step.add));
        book(step.target, step.add);
        const auto history = walk(token, step.target);
        std::vector<size_t> sizes;
        for (const auto &page : history.pages)
            sizes.push_back(page["transactions"].size());
        EXPECT_EQ(sizes, step.pages);
        EXPECT_EQ(history.pages.back()["has_next"], false);
    }
    // Past the end: an empty page, no next.
    EXPECT_EQ(get("/points/transactions?target=sub&page=9", token).json,
              Json({{"transactions", Json::array()}, {"has_next", false}}));
}

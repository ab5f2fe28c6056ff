#pragma once

#include "ServerFixture.h"

#include <string>

// A server for the album and the trade board, whose players are signed in with a game account.
class CommunityTest : public ServerTest
{
protected:
    // Signs in and links a game account of that name in `slot` ("main" or "sub") when one is
    // named; answers the token.
    std::string player(const std::string &uid, const std::string &mcName = {},
                       const std::string &slot = "main")
    {
        const auto token = signIn(uid);
        if (!mcName.empty()) {
            const auto linked = post("/account/links/minecraft", token,
                                     {{"otp_code", linkCode(mcName)}, {"account_type", slot}});
            EXPECT_EQ(linked.status, 200) << linked.body;
        }
        return token;
    }

    // The Minecraft UUID the server gave that player's game account.
    std::string uuidOf(const std::string &token, const std::string &slot = "main")
    {
        return get("/account/me", token).json["minecraft"][slot].value("mc_uuid", "");
    }

    // Every endpoint of the area refuses callers without a valid token, and banned accounts.
    void expectTokenChecks(const std::vector<std::pair<const char *, std::string>> &endpoints)
    {
        const auto banned = signIn("community-banned");
        ASSERT_EQ(post("/dev/accounts/community-banned/ban", {}, Json::object()).status, 200);
        for (const auto &[method, path] : endpoints) {
            SCOPED_TRACE(std::string(method) + " " + path);
            expectError(request(method, path, {}, "{}"), 401, "unauthorized");
            expectError(request(method, path, makeToken("x", {{"exp", 1000}}), "{}"), 401, "unauthorized");
            expectError(request(method, path, banned, "{}"), 403, "banned");
        }
    }
};

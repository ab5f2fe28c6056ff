/*
 * Runs end-to-end HTTP checks against a live dev server on the loopback address: refusals, token
 * and ban checks, status and announcements, persistence, seeding, rollback and connection
 * handling. Most tests sign in first, then drive the public routes with that token, while the /dev
 * routes set up bans, server status, announcements or seed data. Where the exact bytes of a
 * request matter, rawExchange writes them to a plain socket instead of going through the HTTP
 * client. Two tests stop and restart the server to see what stays in the database, and one opens
 * the database file beside the running server to force a write error.
 */
#include "ServerFixture.h"

#include "Database.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using HttpBasics = ServerTest;

namespace {

// Sends `request` as it is on a new connection and returns the server's first answer (status
// line, headers and a body of Content-Length bytes), or what came before the connection ended.
std::string rawExchange(int port, const std::string &request)
{
    // A plain socket is used because an HTTP client library may add headers of its own, and some
    // callers depend on a header being absent. Any failure to open, connect or send in full yields
    // an empty string, which then fails the caller's status comparison.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return {};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Only a safety net for a broken server: longer than its own read time-out.
    const timeval limit{20, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && ::send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
        char buffer[4096];
        // The loop ends when the peer closes, when the receive time-out expires or on an error,
        // since recv then returns 0 or a negative value. Whatever had arrived by then is still
        // returned.
        for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) {
            answer.append(buffer, static_cast<size_t>(n));
            const auto headerEnd = answer.find("\r\n\r\n");
            const auto length = answer.find("Content-Length: ");
            // On a connection that stays open there is no end of stream to wait for, so the
            // declared length decides when the answer is complete. The length must sit before the
            // blank line, so the same text inside a body is not taken for the header. 16 is the
            // length of "Content-Length: " and 4 that of the blank-line mark: with headerEnd at
            // 100 and a length of 20, reading stops once 124 bytes are in.
            if (headerEnd != std::string::npos && length != std::string::npos && length < headerEnd
                && answer.size() >= headerEnd + 4 + std::stoul(answer.substr(length + 16)))
                break;
        }
    }
    ::close(fd);
    return answer;
}

} // namespace

TEST_F(HttpBasics, RefusalsUseTheEnvelope)
{
    // The token is valid, so each refusal below comes from the request itself and not from a
    // failed sign-in.
    const auto token = signIn("u1");
    struct Row
    {
        const char *name;
        const char *method;
        std::string path;
        // A std::string rather than a literal pointer, because some rows build their body at run
        // time.
        std::string body;
        int status;
        const char *code;
    };
    // Two rows sit on either side of a size limit. The nested body is 9 + 60000 + 1 = 60010 bytes
    // and must reach the parser to be refused with 400, while the oversized one is 10 + 71680 + 2
    // = 71692 bytes and must be refused with 413. Changing the limit to a value outside that range
    // breaks one of them. A wrong method gives 405 but shares the code not_found with unknown
    // paths.
    const std::vector<Row> rows = {
        {"unknown path", "GET", "/no/such/thing", "", 404, "not_found"},
        {"root", "GET", "/", "", 404, "not_found"},
        {"known path, wrong method", "PUT", "/account/me", "{}", 405, "not_found"},
        {"malformed percent escape", "GET", "/account/%zz", "", 400, "validation"},
        {"malformed JSON", "POST", "/auth/sync", "{\"udid\": ", 400, "validation"},
        {"JSON list", "POST", "/auth/sync", "[1, 2]", 400, "validation"},
        {"empty body", "POST", "/auth/sync", "", 400, "validation"},
        {"invalid UTF-8", "POST", "/auth/sync", "{\"udid\": \"\xff\xfe\"}", 400, "validation"},
        {"missing field", "POST", "/auth/sync", "{\"platform\": \"windows\"}", 400, "validation"},
        {"wrong type", "POST", "/auth/sync", "{\"udid\": 5}", 400, "validation"},
        {"wrong element type", "POST", "/auth/sync", "{\"udid\": \"fp-1\", \"providers\": [1]}", 400,
         "validation"},
        {"deeply nested JSON", "POST", "/auth/sync",
         "{\"udid\": " + std::string(30000, '[') + std::string(30000, ']') + "}", 400, "validation"},
        {"oversized JSON", "POST", "/auth/sync", "{\"udid\": \"" + std::string(70 * 1024, 'x') + "\"}", 413,
         "validation"},
        {"oversized request", "POST", "/auth/sync", std::string(DevServer::maxRequestBytes + 1, ' '), 413,
         "validation"},
        {"bad account type", "POST", "/account/links/minecraft",
         "{\"otp_code\": \"A\", \"account_type\": \"alt\"}", 400, "validation"},
        {"channel missing", "GET", "/announcements", "", 400, "validation"},
        {"unknown channel", "GET", "/announcements?channel=news", "", 400, "validation"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        expectError(request(row.method, row.path, token, row.body), row.status, row.code);
    }
    // The server is still serving after all of that.
    EXPECT_EQ(get("/account/me", token).status, 200);
}

// Crosses each of the 14 endpoints with each of the 8 bad credentials, 112 requests in all, and
// expects 401 with the code unauthorized throughout. A new authenticated route is covered only
// once it is added to the endpoint list.
TEST_F(HttpBasics, EveryEndpointNeedsAValidToken)
{
    struct Row
    {
        const char *name;
        std::string authorization;
    };
    // Each row breaks one thing: the header, the scheme, the project in aud and iss, the expiry,
    // or the type or value of alg. An exp of 1000 seconds lies in 1970. An exp of 1e300 is a valid
    // JSON number but far above the largest 64-bit integer, about 9.2e18, so it must be refused
    // without being converted blindly.
    const std::vector<Row> tokens = {
        {"no header", ""},
        {"not bearer", "Basic dXNlcjpwYXNz"},
        {"empty bearer", "Bearer "},
        {"foreign project", "Bearer "
                                + makeToken("u1", {{"aud", "demo-other"},
                                                   {"iss", "https://securetoken.google.com/demo-other"}})},
        {"expired", "Bearer " + makeToken("u1", {{"exp", 1000}})},
        {"signed token", "Bearer " + makeToken("u1", {}, {{"alg", "RS256"}})},
        {"alg not text", "Bearer " + makeToken("u1", {}, {{"alg", 5}})},
        {"exp beyond the integer range", "Bearer " + makeToken("u1", {{"exp", 1e300}})},
    };
    const std::vector<std::pair<const char *, const char *>> endpoints = {
        {"POST", "/auth/sync"},
        {"GET", "/account/me"},
        {"POST", "/account/links/minecraft"},
        {"DELETE", "/account/links/minecraft"},
        {"POST", "/account/links/discord/authorize"},
        {"DELETE", "/account/links/discord"},
        {"GET", "/server/status"},
        {"GET", "/announcements?channel=admin"},
        {"GET", "/points/balance?target=main"},
        {"GET", "/points/transactions?target=main&page=1"},
        {"GET", "/players/Steve"},
        {"GET", "/store/coins"},
        {"GET", "/store/subscription"},
        {"POST", "/store/subscription/auto-renew"},
    };
    for (const auto &[method, path] : endpoints) {
        for (const auto &row : tokens) {
            SCOPED_TRACE(std::string(method) + " " + path + ": " + row.name);
            httplib::Client client("127.0.0.1", port);
            httplib::Headers headers;
            // An empty string stands for sending no Authorization header at all, which differs
            // from sending an empty one.
            if (!row.authorization.empty())
                headers.emplace("Authorization", row.authorization);
            // One body carries the fields of both the sync and the Minecraft link calls, so those
            // routes cannot refuse it for a missing field before the token is looked at.
            const std::string body = R"({"udid":"fp-1","otp_code":"ABC123","account_type":"main"})";
            // Anything other than GET or POST is sent as DELETE, so a row with another method
            // needs a branch of its own here.
            auto result = std::string(method) == "GET" ? client.Get(path, headers)
                          : std::string(method) == "POST"
                              ? client.Post(path, headers, body, "application/json")
                              : client.Delete(path, headers, body, "application/json");
            // The result is empty when no response arrived, so this has to stop the test before
            // the result is dereferenced.
            ASSERT_TRUE(result);
            EXPECT_EQ(result->status, 401);
            const auto json = Json::parse(result->body, nullptr, false);
            EXPECT_EQ(json.value("error", ""), "unauthorized");
        }
    }
}

// A ban blocks the account's own routes with 403, but sync keeps answering 200 so that a client
// can learn about the ban from is_banned.
TEST_F(HttpBasics, BannedAccountsAreRefusedButSyncStillAnswers)
{
    const auto token = signIn("bad-player");
    // Signing in has to come first: banning works only on an existing account, as the
    // account_not_found check at the end of this test shows.
    ASSERT_EQ(post("/dev/accounts/bad-player/ban", {}, Json::object()).status, 200);

    const auto sync = post("/auth/sync", token, {{"udid", "fp-2"}});
    ASSERT_EQ(sync.status, 200);
    EXPECT_EQ(sync.json["is_banned"], true);
    for (const char *path :
         {"/account/me", "/server/status", "/announcements?channel=admin", "/slime.php",
          "/points/balance?target=main", "/players/Steve", "/store/coins", "/store/subscription"}) {
        SCOPED_TRACE(path);
        const auto reply = get(path, token);
        EXPECT_EQ(reply.status, 403);
        // The slime page answers in HTML, so only its status is compared; the other paths must
        // also carry the JSON error code.
        if (std::string(path) != "/slime.php")
            expectError(reply, 403, "banned");
    }
    expectError(post("/store/subscription/auto-renew", token, {{"enabled", false}}), 403, "banned");
    // Other accounts are untouched.
    EXPECT_EQ(get("/account/me", signIn("good-player")).status, 200);

    ASSERT_EQ(request("DELETE", "/dev/accounts/bad-player/ban").status, 200);
    // The same token works again once the ban is lifted, so the ban belongs to the account and
    // does not use up the token.
    EXPECT_EQ(get("/account/me", token).status, 200);
    EXPECT_EQ(post("/auth/sync", token, {{"udid", "fp-2"}}).json["is_banned"], false);
    expectError(post("/dev/accounts/nobody/ban", {}, Json::object()), 404, "account_not_found");
}

TEST_F(HttpBasics, ServerStatusAndAnnouncements)
{
    const auto token = signIn("u1");
    // An empty database has no status yet: the server counts as in maintenance.
    auto status = get("/server/status", token);
    ASSERT_EQ(status.status, 200);
    EXPECT_EQ(status.json,
              Json({{"status", "maintenance"}, {"online_count", 0}, {"players", Json::array()}}));

    ASSERT_EQ(
        request("PUT", "/dev/server-status", {}, R"({"status":"online","players":["Steve","Alex"]})").status,
        200);
    status = get("/server/status", token);
    // The request gave no online_count; the server derives it from the player list, here 2 for two
    // names.
    EXPECT_EQ(status.json, Json({{"status", "online"}, {"online_count", 2}, {"players", {"Steve", "Alex"}}}));
    expectError(request("PUT", "/dev/server-status", {}, R"({"status":"online","players":"Steve"})"), 400,
                "validation");

    ASSERT_EQ(post("/dev/announcements", {},
                   {{"channel", "shop"}, {"title", "old"}, {"published_at", "2024-01-01T00:00:00Z"}})
                  .status,
              200);
    ASSERT_EQ(post("/dev/announcements", {},
                   {{"channel", "shop"},
                    {"title", "new"},
                    {"content", "**x**"},
                    {"published_at", "2024-05-03T01:05:00Z"}})
                  .status,
              200);
    // This entry goes to another channel and leaves out content and published_at, which are
    // optional. The shop list below must still hold exactly 2 entries, which proves the channel
    // filter.
    ASSERT_EQ(post("/dev/announcements", {}, {{"channel", "event"}, {"title", "other"}}).status, 200);
    const auto shop = get("/announcements?channel=shop", token);
    ASSERT_EQ(shop.status, 200);
    ASSERT_EQ(shop.json["announcements"].size(), 2u);
    // The newest entry comes first, although it was added second.
    EXPECT_EQ(shop.json["announcements"][0]["title"], "new");
    EXPECT_EQ(shop.json["announcements"][0]["content"], "**x**");
    EXPECT_EQ(shop.json["announcements"][0]["published_at"], "2024-05-03T01:05:00Z");
    EXPECT_EQ(shop.json["announcements"][0]["channel"], "shop");
    // A channel without entries gives an empty list, not a null or a missing key.
    EXPECT_EQ(get("/announcements?channel=admin", token).json["announcements"], Json::array());
}

// The page needs the bearer token like the API does, but its refusal is HTML too. The player's
// name appears only after a Minecraft account is linked as main.
TEST_F(HttpBasics, SlimePageShowsThePlayerAndNeedsTheBearer)
{
    const auto refused = get("/slime.php");
    EXPECT_EQ(refused.status, 401);
    EXPECT_NE(refused.header("Content-Type").find("text/html"), std::string::npos);

    const auto token = signIn("u1");
    auto page = get("/slime.php", token);
    ASSERT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("未連携のプレイヤー"), std::string::npos);

    ASSERT_EQ(
        post("/account/links/minecraft", token, {{"otp_code", linkCode("Steve_1")}, {"account_type", "main"}})
            .status,
        200);
    page = get("/slime.php", token);
    EXPECT_NE(page.body.find("<p id=\"player\">Steve_1 さん"), std::string::npos) << page.body;
    EXPECT_NE(page.body.find("data-seed=\""), std::string::npos);
}

TEST_F(HttpBasics, DataSurvivesARestart)
{
    const auto token = signIn("keeper");
    // The account id is kept so that the sync after the restart can be compared with it; a
    // different id would mean the account had been created anew.
    const auto first = post("/auth/sync", token, {{"udid", "fp-x"}}).json["account_id"];
    ASSERT_EQ(
        post("/account/links/minecraft", token, {{"otp_code", linkCode("Keeper")}, {"account_type", "sub"}})
            .status,
        200);
    stopServer();
    startServer();
    EXPECT_EQ(post("/auth/sync", token, {{"udid", "fp-x"}}).json["account_id"], first);
    EXPECT_EQ(get("/account/me", token).json["minecraft"]["sub"]["mc_name"], "Keeper");
}

TEST_F(HttpBasics, SeedAndResetFillAndEmptyTheDatabase)
{
    ASSERT_EQ(post("/dev/reset", {}, {{"seed", true}}).status, 200);
    const auto token = signIn("visitor");
    const auto status = get("/server/status", token);
    EXPECT_EQ(status.json["status"], "online");
    // Lower bounds instead of exact numbers let the seed data change without breaking this test.
    EXPECT_GT(status.json["online_count"].get<int>(), 0);
    for (const char *channel : {"admin", "shop", "event"}) {
        SCOPED_TRACE(channel);
        EXPECT_GE(get(std::string("/announcements?channel=") + channel, token).json["announcements"].size(),
                  2u);
    }

    ASSERT_EQ(request("POST", "/dev/reset", {}, "").status, 200) << "an empty body means the default: seeded";
    ASSERT_EQ(post("/dev/reset", {}, {{"seed", false}}).status, 200);
    EXPECT_EQ(get("/server/status", signIn("visitor")).json["status"], "maintenance");
    EXPECT_EQ(get("/announcements?channel=admin", token).json["announcements"], Json::array());
    // An emptied database stays empty across a restart: it is not seeded again.
    stopServer();
    startServer(true);
    EXPECT_EQ(get("/server/status", signIn("visitor")).json["status"], "maintenance");
}

// Linking an account takes two writes, storing the link and marking the code as used, and they
// must succeed or fail together.
TEST_F(HttpBasics, AFailedWriteLeavesNothingHalfDone)
{
    const auto token = signIn("u1");
    const auto code = linkCode("Halfway");
    {
        // Make the second write of the link fail, as a full disk or a bug would.
        Database side(dbPath.string());
        // The trigger is stored in the database file, so the server's own connection meets it as
        // well. RAISE(ABORT) undoes only the failing statement and leaves an open transaction and
        // its earlier changes in place, so the server itself has to roll back the link it has
        // already written.
        side.exec("CREATE TRIGGER fail_code_use BEFORE UPDATE ON link_codes BEGIN SELECT RAISE(ABORT, 'disk "
                  "full'); END");
    }
    expectError(post("/account/links/minecraft", token, {{"otp_code", code}, {"account_type", "main"}}), 500,
                "internal");
    EXPECT_FALSE(get("/account/me", token).json["minecraft"].contains("main"));
    {
        // The trigger would outlive this connection and make the retry below fail too, so it has
        // to be dropped first.
        Database side(dbPath.string());
        side.exec("DROP TRIGGER fail_code_use");
    }
    // The code was not spent by the failed attempt.
    EXPECT_EQ(post("/account/links/minecraft", token, {{"otp_code", code}, {"account_type", "main"}}).status,
              200);
}

TEST_F(HttpBasics, IdleKeepAliveConnectionsDoNotStallOthers)
{
    // Like the app and its web views: many persistent connections, most of them idle.
    std::vector<std::unique_ptr<httplib::Client>> idle;
    for (int i = 0; i < 16; ++i) {
        auto client = std::make_unique<httplib::Client>("127.0.0.1", port);
        client->set_keep_alive(true);
        auto reply = client->Get("/dev/health", {{DevServer::controlHeader, "1"}});
        ASSERT_TRUE(reply);
        ASSERT_EQ(reply->status, 200);
        // Keeping the client alive keeps its socket open. Its one completed request has made the
        // server accept the connection, which now sits idle.
        idle.push_back(std::move(client));
    }
    // This is the 17th connection. A server that ties one worker to each open connection would
    // leave it waiting if it had 16 workers or fewer.
    httplib::Client fresh("127.0.0.1", port);
    // Far below the server's keep-alive time-out, so a queued request would miss it.
    fresh.set_read_timeout(3, 0);
    const auto reply = fresh.Get("/dev/health", {{DevServer::controlHeader, "1"}});
    ASSERT_TRUE(reply) << httplib::to_string(reply.error());
    EXPECT_EQ(reply->status, 200);
}

TEST_F(HttpBasics, ControlApiRefusesWhatAWebPageCouldSend)
{
    const auto token = signIn("target");
    // Reads the ban state through sync, the one account route here that still answers for a banned
    // account.
    const auto banned = [&] { return post("/auth/sync", token, {{"udid", "fp-1"}}).json["is_banned"]; };
    struct Row
    {
        const char *name;
        // Holds complete header lines, each with its own line ending, or nothing at all; the
        // request text below relies on that.
        std::string headers;
        std::string body;
        const char *status;
    };
    const std::string multipart = "--x\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--x--\r\n";
    // What a form, a beacon or a fetch() without a preflight can send, and what they cannot.
    const std::vector<Row> rows = {
        {"plain text", "Content-Type: text/plain\r\n", "{}", "HTTP/1.1 403"},
        {"form", "Content-Type: application/x-www-form-urlencoded\r\n", "a=1", "HTTP/1.1 403"},
        {"multipart form", "Content-Type: multipart/form-data; boundary=x\r\n", multipart, "HTTP/1.1 403"},
        {"no type", "", "{}", "HTTP/1.1 403"},
        {"JSON lookalike", "Content-Type: application/json-seq\r\n", "{}", "HTTP/1.1 403"},
        {"JSON as a parameter", "Content-Type: text/plain; a=application/json\r\n", "{}", "HTTP/1.1 403"},
        {"JSON", "Content-Type: application/json\r\n", "{}", "HTTP/1.1 200"},
        {"JSON with charset, any case", "Content-Type:  Application/JSON ; charset=utf-8\r\n", "{}",
         "HTTP/1.1 200"},
        {"plain text with the control header", "Content-Type: text/plain\r\nX-Dev-Control: 1\r\n", "{}",
         "HTTP/1.1 200"},
    };
    // The rows pin down how the content type is compared. A prefix match would let
    // application/json-seq through, and a search anywhere in the value would accept text/plain
    // with a JSON parameter. Only the media type before the semicolon counts, without regard to
    // case or surrounding spaces. The control header lets a request through whatever its type.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const auto answer =
            rawExchange(port, "POST /dev/accounts/target/ban HTTP/1.1\r\nHost: 127.0.0.1\r\n" + row.headers
                                  + "Content-Length: " + std::to_string(row.body.size())
                                  + "\r\nConnection: close\r\n\r\n" + row.body);
        // The first 12 characters cover the protocol and the status code: 8 for "HTTP/1.1", a
        // space and 3 digits.
        ASSERT_EQ(answer.substr(0, 12), row.status) << answer;
        if (std::string(row.status) == "HTTP/1.1 403") {
            EXPECT_NE(answer.find("\"error\":\"forbidden\""), std::string::npos) << answer;
            EXPECT_EQ(banned(), false) << "a refused call changes nothing";
        } else {
            EXPECT_EQ(banned(), true);
            // Lifting the ban gives the next row a clean start; otherwise an accepted row would
            // pass on the ban left by the one before it.
            ASSERT_EQ(request("DELETE", "/dev/accounts/target/ban").status, 200);
        }
    }

    // Reads too; the stand-in pages a browser opens stay open to it.
    httplib::Client client("127.0.0.1", port);
    EXPECT_EQ(client.Get("/dev/health")->status, 403);
    // The value "yes" works as well as "1", so the presence of the header is what matters here.
    EXPECT_EQ(client.Get("/dev/health", {{DevServer::controlHeader, "yes"}})->status, 200);
    EXPECT_EQ(client.Get("/dev/billing/target")->status, 200);
    EXPECT_EQ(client.Get("/dev/discord-invite")->status, 200);
}

TEST_F(HttpBasics, ARequestWithoutABodyIsAnsweredAtOnce)
{
    const auto token = signIn("quiet");
    // Neither Content-Length nor Transfer-Encoding, as `curl -X POST` sends it, on a connection
    // that stays open: the request has no body, so there is nothing to wait for. (Waiting for
    // the client to close would end in the server's read time-out and a 400.)
    const auto banned = rawExchange(port, "POST /dev/accounts/quiet/ban HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                          "X-Dev-Control: 1\r\n\r\n");
    // A server that waited for a body would still answer within rawExchange's 20 seconds, but with
    // 400, so the status tells the two cases apart.
    EXPECT_EQ(banned.substr(0, 12), "HTTP/1.1 200") << banned;
    EXPECT_EQ(post("/auth/sync", token, {{"udid", "fp-1"}}).json["is_banned"], true);

    const auto lifted = rawExchange(port, "DELETE /dev/accounts/quiet/ban HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                          "X-Dev-Control: 1\r\n\r\n");
    EXPECT_EQ(lifted.substr(0, 12), "HTTP/1.1 200") << lifted;
    EXPECT_EQ(post("/auth/sync", token, {{"udid", "fp-1"}}).json["is_banned"], false);

    // A route that needs a body says so.
    const auto refusal = rawExchange(port, "POST /dev/link-codes HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                           "X-Dev-Control: 1\r\n\r\n");
    // The control header gets this request past the 403 check, so the 400 is about the absent
    // body.
    EXPECT_EQ(refusal.substr(0, 12), "HTTP/1.1 400") << refusal;
    EXPECT_NE(refusal.find("\"validation\""), std::string::npos) << refusal;
}

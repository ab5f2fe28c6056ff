/*
 * Runs a real DevServer on a background thread for each test and talks to it over HTTP. SetUp
 * makes a fresh directory and starts the server, request sends one call and turns the response
 * into a Reply, and TearDown stops the server before deleting its files. signIn and linkCode are
 * built on request and report a failed call as a test failure at once.
 */
#include "ServerFixture.h"

#include "Clock.h"
#include "TokenVerifier.h"

#include <chrono>
#include <random>

// Starts from a full set of valid claims and applies the overrides on top: a null value removes a
// claim, another value replaces or adds it. {"exp", 1000} thus gives a token that expired long
// ago. The result ends in a dot because the signature part is empty.
std::string makeToken(const std::string &uid, const Json &overrides, const Json &header)
{
    const auto now = Clock::realNow();
    Json claims = {{"iss", "https://securetoken.google.com/demo-test"},
                   {"aud", "demo-test"},
                   {"sub", uid},
                   {"user_id", uid},
                   {"email", uid + "@example.com"},
                   {"iat", now},
                   {"exp", now + 3600},
                   {"firebase", {{"sign_in_provider", "password"}}}};
    for (auto it = overrides.begin(); it != overrides.end(); ++it) {
        if (it.value().is_null())
            claims.erase(it.key());
        else
            claims[it.key()] = it.value();
    }
    return base64UrlEncode(header.dump()) + "." + base64UrlEncode(claims.dump()) + ".";
}

void ServerTest::SetUp()
{
    std::random_device rd;
    // The random number keeps tests that run at the same time out of each other's directories.
    dir = std::filesystem::temp_directory_path() / ("devserver-test-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    dbPath = dir / "data.sqlite";
    startServer();
}

void ServerTest::TearDown()
{
    stopServer();
    // With an error code, a failed clean-up does not throw out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

void ServerTest::startServer(bool seed)
{
    ServerSettings settings;
    settings.projectId = "demo-test";
    settings.seed = seed;
    server = std::make_unique<DevServer>(dbPath.string(), settings);
    // The port is bound before the thread starts, so it is known here and the thread only has to
    // serve.
    port = server->bindAnyPort("127.0.0.1");
    ASSERT_GT(port, 0);
    thread = std::thread([this] { server->run(); });
    // Waits at most 200 times 5 ms, about one second, for the other thread to enter run().
    for (int i = 0; i < 200 && !server->isRunning(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(server->isRunning());
}

void ServerTest::stopServer()
{
    // Lets TearDown run after a test that has stopped the server itself, or after a start that
    // never created it.
    if (!server)
        return;
    // The order matters: the thread uses the server object until run() returns, so it is joined
    // before the object is destroyed.
    server->stop();
    if (thread.joinable())
        thread.join();
    server.reset();
}

Reply ServerTest::request(const std::string &method, const std::string &path, const std::string &token,
                          const std::string &body, const std::string &contentType)
{
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(5, 0);
    client.set_read_timeout(10, 0);
    httplib::Headers headers;
    if (!token.empty())
        headers.emplace("Authorization", "Bearer " + token);
    httplib::Result result = [&] {
        if (method == "GET")
            return client.Get(path.c_str(), headers);
        if (method == "POST")
            return client.Post(path.c_str(), headers, body, contentType.c_str());
        if (method == "PUT")
            return client.Put(path.c_str(), headers, body, contentType.c_str());
        if (method == "PATCH")
            return client.Patch(path.c_str(), headers, body, contentType.c_str());
        // Any method other than the four above is sent as DELETE.
        return client.Delete(path.c_str(), headers, body, contentType.c_str());
    }();
    Reply reply;
    if (!result) {
        // A call without a response fails the test but still returns, with status 0, so the
        // caller's own checks also run.
        ADD_FAILURE() << method << ' ' << path << " failed: " << httplib::to_string(result.error());
        return reply;
    }
    reply.status = result->status;
    reply.body = result->body;
    reply.headers = result->headers;
    // Exceptions are off, so a body that is not JSON, such as an HTML page, gives a discarded
    // value instead of a throw.
    reply.json = Json::parse(result->body, nullptr, false);
    return reply;
}

std::string ServerTest::signIn(const std::string &uid)
{
    const auto token = makeToken(uid);
    const auto reply =
        post("/auth/sync", token,
             {{"udid", "fp-" + std::string(32, 'a')}, {"platform", "windows"}, {"providers", {"email"}}});
    EXPECT_EQ(reply.status, 200) << reply.body;
    return token;
}

std::string ServerTest::linkCode(const std::string &mcName, const std::string &mcUuid)
{
    Json body = {{"mc_name", mcName}};
    // The key is left out when no UUID is given, rather than sent as an empty string.
    if (!mcUuid.empty())
        body["mc_uuid"] = mcUuid;
    const auto reply = post("/dev/link-codes", {}, body);
    EXPECT_EQ(reply.status, 200) << reply.body;
    return reply.json.value("code", "");
}

void ServerTest::expectError(const Reply &reply, int status, const std::string &code)
{
    EXPECT_EQ(reply.status, status) << reply.body;
    // This one is fatal because value() below throws on anything but an object.
    ASSERT_TRUE(reply.json.is_object()) << reply.body;
    EXPECT_EQ(reply.json.value("error", ""), code) << reply.body;
    EXPECT_TRUE(reply.json.contains("message") && reply.json["message"].is_string()) << reply.body;
}

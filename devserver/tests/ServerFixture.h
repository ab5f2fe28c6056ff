#pragma once

#include "DevServer.h"
#include "Json.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

// Mints an ID token shaped like the identity emulator's.
std::string makeToken(const std::string &uid, const Json &overrides = Json::object(),
                      const Json &header = Json{{"alg", "none"}, {"typ", "JWT"}});

struct Reply
{
    int status = 0;
    std::string body;
    Json json;
    std::string header(const char *name) const
    {
        return headers.count(name) ? headers.find(name)->second : std::string();
    }
    httplib::Headers headers;
};

// A devserver on a free loopback port with its own database file.
class ServerTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    void startServer(bool seed = false);
    void stopServer();

    Reply request(const std::string &method, const std::string &path, const std::string &token = {},
                  const std::string &body = {}, const std::string &contentType = "application/json");
    Reply get(const std::string &path, const std::string &token = {}) { return request("GET", path, token); }
    Reply post(const std::string &path, const std::string &token, const Json &body)
    {
        return request("POST", path, token, body.dump());
    }

    // Signs a user in (sync) and returns its token.
    std::string signIn(const std::string &uid);
    // Asks the control API for a link code for a player.
    std::string linkCode(const std::string &mcName, const std::string &mcUuid = {});
    void expectError(const Reply &reply, int status, const std::string &code);

    std::filesystem::path dir;
    std::filesystem::path dbPath;
    std::unique_ptr<DevServer> server;
    std::thread thread;
    int port = 0;
};

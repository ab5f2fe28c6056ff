#pragma once

#include "Context.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace httplib {
class Server;
} // namespace httplib

class DevServer
{
public:
    // The limit of most routes; a route may allow more (album uploads).
    static constexpr size_t maxRequestBytes = defaultMaxRequestBytes;
    // A control API call must carry this header (any value) or a JSON body type: a web page
    // cannot send either to another origin without the browser asking first, and this
    // server never says yes.
    static constexpr const char *controlHeader = "X-Dev-Control";

    // Opens (and migrates, and seeds when empty) the database.
    DevServer(const std::string &databasePath, ServerSettings settings);
    ~DevServer();

    bool bind(const std::string &host, int port);
    // Binds to a free port and returns it, or -1.
    int bindAnyPort(const std::string &host);
    // Serves until stop(); returns false when the socket failed.
    bool run();
    void stop();
    bool isRunning() const;

    const Router &router() const { return _router; }

private:
    void dispatch(const httplib::Request &req, httplib::Response &res);
    void handle(const Route &route, Context &ctx);

    ServerSettings _settings;
    std::filesystem::path _guildIconDir;
    std::filesystem::path _postImageDir;
    Database _db;
    Clock _clock;
    TokenVerifier _verifier;
    FaultInjector _chatFaults;
    Services _services;
    Router _router;
    std::mutex _mutex;
    std::unique_ptr<httplib::Server> _http;
};

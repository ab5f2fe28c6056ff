#include "DevServer.h"

#include "Accounts.h"
#include "GuildIcons.h"
#include "Guilds.h"
#include "Migrations.h"
#include "Posts.h"
#include "Seed.h"
#include "Store.h"
#include "areas/Areas.h"

#include <httplib.h>

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <thread>

namespace {

std::string defaultMessage(int status)
{
    switch (status) {
    case 400:
        return "入力内容に誤りがあります";
    case 404:
        return "対象が見つかりません";
    case 413:
        return "リクエストが大きすぎます";
    default:
        return status >= 500 ? "サーバーでエラーが発生しました" : "エラーが発生しました";
    }
}

std::string defaultCode(int status)
{
    switch (status) {
    case 401:
        return "unauthorized";
    case 403:
        return "forbidden";
    case 404:
        return "not_found";
    default:
        return status >= 500 ? "internal" : "validation";
    }
}

void writeError(httplib::Response &res, ErrorStyle style, int status, const std::string &code,
                const std::string &message)
{
    res.status = status;
    if (style == ErrorStyle::Html) {
        res.set_content("<!DOCTYPE html><html lang=\"ja\"><head><meta charset=\"utf-8\"><title>"
                            + htmlEscape(message) + "</title></head><body><h1>" + htmlEscape(message)
                            + "</h1><p>" + htmlEscape(code) + "</p></body></html>",
                        "text/html; charset=utf-8");
        return;
    }
    res.set_content(dumpJson({{"error", code}, {"message", message}}), "application/json; charset=utf-8");
}

bool isLoopback(const std::string &address)
{
    return address == "::1" || address.rfind("127.", 0) == 0 || address.rfind("::ffff:127.", 0) == 0;
}

std::string lowercase(std::string text)
{
    for (auto &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// True when a browser would have asked this server for permission (a CORS preflight, which
// it never grants) before a page of another origin could send the request: a JSON body
// type, or the control header. Plain-text, form and multipart posts need no such question.
bool cannotComeFromAnotherSite(const httplib::Request &req)
{
    if (!req.get_header_value(DevServer::controlHeader).empty())
        return true;
    const auto type = req.get_header_value("Content-Type");
    const auto end = type.find(';');
    const auto first = type.find_first_not_of(" \t");
    if (first == std::string::npos || first >= end)
        return false;
    const auto last = type.find_last_not_of(" \t", end == std::string::npos ? end : end - 1);
    return lowercase(type.substr(first, last - first + 1)) == "application/json";
}

// RFC 9112: a request with neither Content-Length nor Transfer-Encoding has no body. The
// HTTP library would instead read until the client closes or times out, so a bare
// `curl -X POST` waited ten seconds for a 400.
bool hasNoBody(const httplib::Request &req)
{
    if (req.method != "POST" && req.method != "PUT" && req.method != "PATCH" && req.method != "DELETE")
        return false;
    return !req.has_header("Content-Length") && !req.has_header("Transfer-Encoding");
}

std::string bearerToken(const httplib::Request &req)
{
    const auto value = req.get_header_value("Authorization");
    if (value.size() < 8)
        return {};
    std::string scheme = value.substr(0, 7);
    for (auto &c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "bearer ")
        return {};
    auto token = value.substr(7);
    const auto first = token.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : token.substr(first);
}

// True when the socket's own (`peer` false) or far end is this numeric address and port, as
// the HTTP library writes them into a request.
bool endpointIs(int fd, bool peer, const std::string &address, int port)
{
    sockaddr_storage addr{};
    socklen_t length = sizeof addr;
    auto *raw = reinterpret_cast<sockaddr *>(&addr);
    if ((peer ? getpeername(fd, raw, &length) : getsockname(fd, raw, &length)) != 0
        || (addr.ss_family != AF_INET && addr.ss_family != AF_INET6))
        return false;
    char host[NI_MAXHOST];
    char service[NI_MAXSERV];
    if (getnameinfo(raw, length, host, sizeof host, service, sizeof service, NI_NUMERICHOST | NI_NUMERICSERV)
        != 0)
        return false;
    return address == host && std::to_string(port) == service;
}

// Ends the request's connection without an answer. The HTTP library does not hand its socket
// to handlers, so it is found among this process's descriptors by its two ends and shut down;
// the answer the library writes next goes nowhere and it closes the connection. The handler
// runs on the thread that owns that socket, so it stays open while we look.
bool closeConnection(const httplib::Request &req)
{
    std::error_code ec;
    for (std::filesystem::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end;
         it.increment(ec)) {
        const auto name = it->path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos || name.size() > 9)
            continue;
        const int fd = std::stoi(name);
        if (endpointIs(fd, false, req.local_addr, req.local_port)
            && endpointIs(fd, true, req.remote_addr, req.remote_port))
            return ::shutdown(fd, SHUT_RDWR) == 0;
    }
    return false;
}

// What the request carried: its body, or the contents of its form parts.
size_t requestBytes(const httplib::Request &req)
{
    size_t total = req.body.size();
    for (const auto &[name, part] : req.files)
        total += part.content.size();
    return total;
}

} // namespace

DevServer::DevServer(const std::string &databasePath, ServerSettings settings)
    : _settings(std::move(settings))
    , _guildIconDir(guildicons::directoryFor(databasePath))
    , _postImageDir(posts::imageDirectoryFor(databasePath))
    , _db(databasePath)
    , _verifier(_settings.projectId)
    , _services{_db, _clock, _verifier, _settings, _guildIconDir, _chatFaults, _postImageDir}
    , _http(std::make_unique<httplib::Server>())
{
    migrate(_db);
    if (!isSeeded(_db)) {
        Transaction tx(_db);
        if (_settings.seed)
            seedDatabase(_db, _clock, _settings.publicBaseUrl, _guildIconDir, _postImageDir);
        else
            markSeeded(_db);
        tx.commit();
    }
    guilds::pruneIcons(_db, _guildIconDir);
    posts::pruneImages(_db, _postImageDir);
    addAllRoutes(_router);
    // The library reads up to the largest limit of any route; dispatch() holds each route to
    // its own.
    size_t payloadLimit = maxRequestBytes;
    for (const auto &route : _router.routes())
        payloadLimit = std::max(payloadLimit, route.maxBodyBytes);

    // Idle keep-alive connections each hold a worker; the app and its web views keep
    // several open at once, so give them more than the library's default of eight.
    _http->new_task_queue = [] { return new httplib::ThreadPool(32); };
    _http->set_payload_max_length(payloadLimit);
    _http->set_read_timeout(10, 0);
    _http->set_write_timeout(10, 0);
    const auto handler = [this](const httplib::Request &req, httplib::Response &res) { dispatch(req, res); };
    // Runs before the library reads a body, so a request without one is answered at once.
    _http->set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
        if (!hasNoBody(req))
            return httplib::Server::HandlerResponse::Unhandled;
        dispatch(req, res);
        return httplib::Server::HandlerResponse::Handled;
    });
    _http->Get(".*", handler);
    _http->Post(".*", handler);
    _http->Put(".*", handler);
    _http->Patch(".*", handler);
    _http->Delete(".*", handler);
    // Anything that did not reach a handler (too large, unparsable request line,
    // other methods) still gets the envelope.
    _http->set_error_handler([](const httplib::Request &, httplib::Response &res) {
        if (res.body.empty())
            writeError(res, ErrorStyle::Json, res.status, defaultCode(res.status),
                       defaultMessage(res.status));
    });
    _http->set_exception_handler([](const httplib::Request &, httplib::Response &res, std::exception_ptr) {
        writeError(res, ErrorStyle::Json, 500, "internal", "サーバーでエラーが発生しました");
    });
    _http->set_logger([](const httplib::Request &req, const httplib::Response &res) {
        // Path only: queries may carry one-time codes.
        std::cerr << "[devserver] " << req.method << ' ' << req.target.substr(0, req.target.find('?')) << ' '
                  << res.status << std::endl;
    });
}

DevServer::~DevServer()
{
    stop();
}

bool DevServer::bind(const std::string &host, int port)
{
    return _http->bind_to_port(host.c_str(), port);
}

int DevServer::bindAnyPort(const std::string &host)
{
    return _http->bind_to_any_port(host.c_str());
}

bool DevServer::run()
{
    return _http->listen_after_bind();
}

void DevServer::stop()
{
    if (_http)
        _http->stop();
}

bool DevServer::isRunning() const
{
    return _http->is_running();
}

void DevServer::dispatch(const httplib::Request &req, httplib::Response &res)
{
    const auto segments = splitPath(req.target);
    if (!segments) {
        writeError(res, ErrorStyle::Json, 400, "validation", "パスが正しくありません");
        return;
    }
    const auto match = _router.match(req.method, *segments);
    if (!match.route) {
        if (match.pathKnown)
            writeError(res, ErrorStyle::Json, 405, "not_found", "このメソッドは使えません");
        else
            writeError(res, ErrorStyle::Json, 404, "not_found", "対象が見つかりません");
        return;
    }
    const Route &route = *match.route;
    if (requestBytes(req) > route.maxBodyBytes) {
        writeError(res, route.errors, 413, "validation", "リクエストが大きすぎます");
        return;
    }
    FaultInjector::Decision fault;
    if (!route.segments.empty() && route.segments.front() == "chat")
        fault = _chatFaults.roll();
    // Waits before taking the lock, so that other requests go on meanwhile.
    if (fault.delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(fault.delayMs));
    if (fault.drop) {
        if (closeConnection(req))
            return;
        std::cerr << "[devserver] could not find the connection to drop" << std::endl;
        fault.error = true;
    }
    if (fault.error) {
        writeError(res, route.errors, 500, "internal", "サーバーでエラーが発生しました");
        return;
    }
    std::lock_guard lock(_mutex);
    Context ctx(req, res, _services, match.params);
    ctx.wrongDelta = fault.wrongDelta;
    try {
        handle(route, ctx);
    } catch (const ApiError &e) {
        writeError(res, route.errors, e.status(), e.code(), e.what());
    } catch (const DatabaseError &e) {
        std::cerr << "[devserver] database error: " << e.what() << std::endl;
        writeError(res, route.errors, 500, "internal", "サーバーでエラーが発生しました");
    } catch (const Json::exception &e) {
        writeError(res, route.errors, 400, "validation", "入力内容に誤りがあります");
    } catch (const std::exception &e) {
        std::cerr << "[devserver] failure: " << e.what() << std::endl;
        writeError(res, route.errors, 500, "internal", "サーバーでエラーが発生しました");
    }
}

void DevServer::handle(const Route &route, Context &ctx)
{
    switch (route.access) {
    case Access::Public:
        break;
    case Access::Dev:
    case Access::DevPage:
        if (!isLoopback(ctx.remoteAddress()))
            throw ApiError::forbidden("開発用APIはこのマシンからのみ使えます");
        if (route.access == Access::Dev && !cannotComeFromAnotherSite(ctx.req))
            throw ApiError::forbidden(std::string("開発用APIには Content-Type: application/json か ")
                                      + DevServer::controlHeader + " ヘッダーが必要です");
        break;
    case Access::Sync:
    case Access::Account: {
        const auto token = bearerToken(ctx.req);
        if (token.empty())
            throw ApiError::unauthorized("認証トークンがありません");
        std::string reason;
        const auto identity = _verifier.verify(token, Clock::realNow(), reason);
        if (!identity)
            throw ApiError::unauthorized("認証トークンが無効です (" + reason + ")");
        ctx.identity = *identity;
        if (route.access == Access::Account) {
            ctx.accountId = accounts::ensure(_db, ctx.identity, _clock);
            if (accounts::isBanned(_db, ctx.accountId))
                throw ApiError(403, "banned", "アカウントが利用停止されています");
        }
        break;
    }
    }
    // Renewals that fell due meanwhile are booked first, so every answer sees them.
    if (route.access != Access::Public && route.access != Access::DevPage)
        store::renewDue(_db, _clock);
    route.handler(ctx);
}

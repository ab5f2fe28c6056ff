#pragma once

#include "ApiError.h"
#include "Clock.h"
#include "Database.h"
#include "Faults.h"
#include "Json.h"
#include "Router.h"
#include "TokenVerifier.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

struct ServerSettings
{
    std::string projectId = "demo-vellix";
    // Where browsers reach this server; used in the links it hands out.
    std::string publicBaseUrl = "http://127.0.0.1:8790";
    bool seed = true;
};

// Everything a handler can reach. Handlers run one at a time.
struct Services
{
    Database &db;
    Clock &clock;
    const TokenVerifier &verifier;
    const ServerSettings &settings;
    // Guild icons live here, a directory of this server's own next to the database.
    const std::filesystem::path &guildIconDir;
    // Set through the control API; applies to the chat routes.
    FaultInjector &chatFaults;
    // Album pictures, a directory next to the database as well.
    const std::filesystem::path &postImageDir;
};

class Context
{
public:
    static constexpr size_t maxJsonBytes = 64 * 1024;

    Context(const httplib::Request &request, httplib::Response &response, Services &services,
            PathParams params)
        : req(request)
        , res(response)
        , services(services)
        , db(services.db)
        , clock(services.clock)
        , _params(std::move(params))
    {}

    const httplib::Request &req;
    httplib::Response &res;
    Services &services;
    Database &db;
    Clock &clock;

    Identity identity;
    std::int64_t accountId = 0;
    // The chat fault injection asks this request for a difference that does not add up.
    bool wrongDelta = false;

    // The request body as a JSON object; refuses anything else.
    const Json &body();
    // Like body(), but an empty body counts as an empty object.
    const Json &optionalBody();

    // A multipart/form-data request: its parts by name. A part sent twice is refused; the
    // content of a missing one is null.
    bool isForm() const;
    const std::string *formPart(const std::string &name) const;

    const std::string &param(const std::string &name) const;
    // A decimal id from the path; anything else names nothing.
    std::int64_t idParam(const std::string &name) const;
    std::optional<std::string> query(const std::string &name) const;
    // The "page" query of a paged list: counted from 1, 1 when absent; anything else is refused.
    std::int64_t pageQuery() const;
    std::string header(const std::string &name) const;
    std::string remoteAddress() const;

    void json(int status, const Json &value);
    void ok(const Json &value) { json(200, value); }
    void html(int status, const std::string &page);
    void redirect(const std::string &location);

private:
    PathParams _params;
    std::optional<Json> _body;
};

// Field readers for request objects: wrong type or missing required field -> 400 "validation".
namespace field {
std::string requiredString(const Json &object, const char *key, size_t maxLength = 1024);
std::optional<std::string> optionalString(const Json &object, const char *key, size_t maxLength = 1024);
std::string oneOf(const Json &object, const char *key, std::initializer_list<const char *> allowed);
std::optional<std::int64_t> optionalInteger(const Json &object, const char *key);
std::optional<bool> optionalBool(const Json &object, const char *key);
} // namespace field

std::string htmlEscape(const std::string &text);
std::string urlEncode(const std::string &text);
// A random token of `length` characters from `alphabet`.
std::string randomToken(size_t length, const std::string &alphabet);

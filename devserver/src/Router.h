#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class Context;

// Who may call a route.
enum class Access {
    Account, // a valid ID token of an account that is not banned
    Sync,    // a valid ID token; banned accounts still get an answer
    Public,  // pages opened in a browser (stand-in OAuth, link completion)
    Dev,     // control API: loopback callers whose request a web page could not have sent
    DevPage, // stand-in pages a browser opens: loopback callers only
};

enum class ErrorStyle { Json, Html };

using Handler = std::function<void(Context &)>;

// What a request may carry, body or form parts, unless its route allows more.
constexpr size_t defaultMaxRequestBytes = 8 * 1024 * 1024;
using PathParams = std::map<std::string, std::string>;

struct Route
{
    std::string method;
    std::vector<std::string> segments; // "{name}" marks a parameter, a last "{*name}" the rest of the path
    Access access;
    ErrorStyle errors;
    Handler handler;
    size_t maxBodyBytes = defaultMaxRequestBytes;
};

struct RouteMatch
{
    const Route *route = nullptr;
    PathParams params;
    bool pathKnown = false; // some route has this path, with another method
};

// Splits a request target's path into percent-decoded segments. An encoded "/"
// stays inside its segment. Empty when the path is malformed.
std::optional<std::vector<std::string>> splitPath(const std::string &target);

class Router
{
public:
    // Answers the new route, for settings beyond these.
    Route &add(const std::string &method, const std::string &pattern, Access access, Handler handler,
               ErrorStyle errors = ErrorStyle::Json);

    // Literal segments win over parameters at the first position where two routes differ,
    // so "/guilds/mine" is found before "/guilds/{id}" whatever the order of registration.
    RouteMatch match(const std::string &method, const std::vector<std::string> &segments) const;

    const std::vector<Route> &routes() const { return _routes; }

private:
    std::vector<Route> _routes;
};

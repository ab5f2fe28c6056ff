/*
 * Turns request targets into decoded segments and finds the route that serves them. Patterns pass
 * through the same splitPath as requests, so match compares two lists in the same decoded form.
 * Router::add checks a pattern and inserts it at its rank, and Router::match takes the first route
 * in the list that fits, so the order kept by add decides which of several fitting routes wins.
 */
#include "Router.h"

#include <algorithm>
#include <stdexcept>

namespace {
bool isParam(const std::string &segment)
{
    // "{}" is too short to hold a name and stays a literal. "{*name}" passes this test too, which
    // is why match handles a rest segment apart and keeps it out of its loop over the fixed ones.
    return segment.size() > 2 && segment.front() == '{' && segment.back() == '}';
}

// "{*name}" as the last segment takes the rest of the path, possibly nothing.
bool isRest(const std::string &segment)
{
    return segment.size() > 3 && segment.rfind("{*", 0) == 0 && segment.back() == '}';
}

bool hasRest(const Route &route)
{
    return !route.segments.empty() && isRest(route.segments.back());
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::string> percentDecode(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // Two more characters must follow the percent sign: in "a%4" i is 1 and the size 3, so 1 +
        // 2 >= 3 rejects the whole text.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int hi = hexValue(text[i + 1]);
        const int lo = hexValue(text[i + 2]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        const char decoded = static_cast<char>(hi * 16 + lo);
        if (decoded == '\0')
            return std::nullopt;
        out.push_back(decoded);
        i += 2;
    }
    return out;
}

// Orders routes so that the first match is the most literal one.
bool moreSpecific(const Route &a, const Route &b)
{
    if (hasRest(a) != hasRest(b))
        return !hasRest(a);
    // The longer prefix goes first: "/a/b/{*x}" has to come before "/a/{*x}", which would match
    // the same paths.
    if (hasRest(a))
        return a.segments.size() > b.segments.size();
    if (a.segments.size() != b.segments.size())
        return a.segments.size() < b.segments.size();
    for (size_t i = 0; i < a.segments.size(); ++i) {
        const bool pa = isParam(a.segments[i]);
        const bool pb = isParam(b.segments[i]);
        if (pa != pb)
            return !pa;
    }
    return false;
}
} // namespace

std::optional<std::vector<std::string>> splitPath(const std::string &target)
{
    const std::string path = target.substr(0, target.find('?'));
    if (path.empty() || path.front() != '/')
        return std::nullopt;
    std::vector<std::string> segments;
    size_t start = 1;
    while (true) {
        const size_t end = path.find('/', start);
        // Splitting comes before decoding, so "/a%2Fb" gives one segment "a/b". A trailing slash
        // leaves an empty last segment.
        const auto segment = percentDecode(path.substr(start, end == std::string::npos ? end : end - start));
        if (!segment)
            return std::nullopt;
        segments.push_back(*segment);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // "/" alone is the root, with no segments.
    if (segments.size() == 1 && segments.front().empty())
        segments.clear();
    return segments;
}

Route &Router::add(const std::string &method, const std::string &pattern, Access access, Handler handler,
                   ErrorStyle errors)
{
    const auto segments = splitPath(pattern);
    if (!segments)
        throw std::invalid_argument("bad route pattern " + pattern);
    // Written as i + 1 < size() because the root pattern has an empty list, where size() - 1 would
    // wrap around.
    for (size_t i = 0; i + 1 < segments->size(); ++i) {
        if (isRest((*segments)[i]))
            throw std::invalid_argument("{*rest} must be the last segment: " + pattern);
    }
    Route route{method, *segments, access, errors, std::move(handler)};
    for (const auto &existing : _routes) {
        if (existing.method == method && existing.segments == route.segments)
            throw std::invalid_argument("duplicate route " + method + " " + pattern);
    }
    // Keep the list ordered by specificity; stable for equal ranks.
    const auto at = std::upper_bound(_routes.begin(), _routes.end(), route, moreSpecific);
    // The reference points into the vector and is good only until the next add, which may move the
    // elements.
    return *_routes.insert(at, std::move(route));
}

RouteMatch Router::match(const std::string &method, const std::vector<std::string> &segments) const
{
    RouteMatch result;
    for (const auto &route : _routes) {
        const bool rest = hasRest(route);
        const size_t fixed = rest ? route.segments.size() - 1 : route.segments.size();
        if (rest ? segments.size() < fixed : segments.size() != fixed)
            continue;
        PathParams params;
        bool ok = true;
        if (rest) {
            std::string tail;
            for (size_t i = fixed; i < segments.size(); ++i)
                tail += (i == fixed ? "" : "/") + segments[i];
            // "{*path}" has 7 characters, so substr(2, 4) leaves "path".
            const auto &name = route.segments.back();
            params[name.substr(2, name.size() - 3)] = tail;
        }
        for (size_t i = 0; i < fixed && ok; ++i) {
            const auto &expected = route.segments[i];
            if (isParam(expected)) {
                if (segments[i].empty())
                    ok = false;
                else
                    params[expected.substr(1, expected.size() - 2)] = segments[i];
            } else {
                ok = expected == segments[i];
            }
        }
        if (!ok)
            continue;
        if (route.method != method) {
            // Keep looking: a later route may have the same path with the wanted method.
            result.pathKnown = true;
            continue;
        }
        result.route = &route;
        result.params = std::move(params);
        return result;
    }
    return result;
}

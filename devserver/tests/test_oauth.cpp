/*
 * Plays a desktop client through the server's OAuth authorisation-code flow with PKCE, for the
 * google and apple providers. authorizeFields builds the first request, consent submits the form
 * and returns the redirect, queryOf takes the code out of it, and exchange trades that code for
 * tokens. A code is good for a single attempt, even a failed one, so each case needs a new
 * consent. The remaining tests cover the refusals and the exact bytes of the redirect header.
 */
#include "ServerFixture.h"

#include "Sha256.h"
#include "TokenVerifier.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// authorizeFields sends the SHA-256 of this string as the challenge, and exchange sends the string
// itself unless told otherwise, so the two match by default. It has 43 characters, the shortest
// length PKCE allows.
const std::string verifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";
const std::string redirect = "http://127.0.0.1:2037/callback";

// Builds a query string or form body in the order of the list. Only values are encoded, so keys
// must be plain: {"a","1"},{"b","x&y"} gives a=1&b=x%26y.
std::string form(const std::vector<std::pair<std::string, std::string>> &fields)
{
    std::string out;
    for (const auto &[k, v] : fields)
        out += (out.empty() ? "" : "&") + k + "=" + httplib::detail::encode_query_param(v);
    return out;
}

// Splits the part after '?' into decoded values. A location without '?' gives an empty map, so a
// later at("code") throws and fails the test. A key without '=' maps to an empty string, and the
// last of two equal keys wins.
std::map<std::string, std::string> queryOf(const std::string &location)
{
    std::map<std::string, std::string> out;
    const auto q = location.find('?');
    if (q == std::string::npos)
        return out;
    std::string rest = location.substr(q + 1);
    while (!rest.empty()) {
        const auto amp = rest.find('&');
        const auto pair = rest.substr(0, amp);
        // With no further '&', amp is npos and the substr above takes all that is left; rest then
        // becomes empty and ends the loop.
        const auto eq = pair.find('=');
        out[pair.substr(0, eq)] =
            eq == std::string::npos ? "" : httplib::detail::decode_url(pair.substr(eq + 1), true);
        rest = amp == std::string::npos ? "" : rest.substr(amp + 1);
    }
    return out;
}

// The HTTP client decodes Location headers; this reads the bytes as sent.
std::string rawExchange(int port, const std::string &request)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Limits each read to five seconds, so a server that keeps the connection open ends the read
    // loop instead of hanging the test run.
    timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string response;
    // If connecting or sending fails, the response stays empty and the caller's checks on it fail.
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && ::send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
        char buffer[4096];
        ssize_t n = 0;
        // Reads until the peer closes, since no Content-Length is parsed. The request therefore
        // has to ask for "Connection: close", or the loop ends only at the timeout.
        while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
            response.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return response;
}

} // namespace

class OAuth : public ServerTest
{
protected:
    std::vector<std::pair<std::string, std::string>> authorizeFields(const std::string &provider)
    {
        (void)provider;
        // The order is part of the contract: AuthorisationRefusals overwrites entry 1
        // (redirect_uri) and entry 5 (code_challenge_method) by index. The state holds '&' and '/'
        // so that missing escaping in the page or the redirect becomes visible.
        return {{"client_id", "desktop-client"},
                {"redirect_uri", redirect},
                {"response_type", "code"},
                {"state", "st&ate/1"},
                {"code_challenge", base64UrlEncode(sha256(verifier))},
                {"code_challenge_method", "S256"},
                {"scope", "openid email profile"},
                {"nonce", "n-1"}};
    }

    // Submits the consent form and returns the redirect.
    std::string consent(const std::string &provider, std::vector<std::pair<std::string, std::string>> fields,
                        const std::string &decision = "allow")
    {
        // fields is taken by value, so these additions never reach the caller's list. The
        // authorisation fields are sent again along with the decision.
        fields.emplace_back("email", "player@example.com");
        fields.emplace_back("name", "Player One");
        fields.emplace_back("decision", decision);
        const auto reply = request("POST", "/oauth/" + provider + "/authorize", {}, form(fields),
                                   "application/x-www-form-urlencoded");
        EXPECT_EQ(reply.status, 302) << reply.body;
        return reply.header("Location");
    }

    // Posts the token request. The defaults match authorizeFields, so a test overrides just the
    // value it wants to be wrong.
    Reply exchange(const std::string &provider, const std::string &code,
                   const std::string &codeVerifier = verifier, const std::string &redirectUri = redirect)
    {
        return request("POST", "/oauth/" + provider + "/token", {},
                       form({{"grant_type", "authorization_code"},
                             {"code", code},
                             {"code_verifier", codeVerifier},
                             {"redirect_uri", redirectUri},
                             {"client_id", "desktop-client"}}),
                       "application/x-www-form-urlencoded");
    }
};

TEST_F(OAuth, CodeFlowWithPkceGivesAnIdToken)
{
    for (const std::string provider : {"google", "apple"}) {
        SCOPED_TRACE(provider);
        const auto page = get("/oauth/" + provider + "/authorize?" + form(authorizeFields(provider)));
        ASSERT_EQ(page.status, 200);
        EXPECT_NE(page.body.find("<form method=\"post\">"), std::string::npos);
        EXPECT_NE(page.body.find("st&amp;ate/1"), std::string::npos) << "values are escaped in the page";

        const auto location = consent(provider, authorizeFields(provider));
        // rfind with position 0 can match only at the start, so this is a prefix test.
        ASSERT_EQ(location.rfind(redirect + "?", 0), 0u) << location;
        const auto query = queryOf(location);
        const auto code = query.at("code");

        const auto token = exchange(provider, code);
        ASSERT_EQ(token.status, 200) << token.body;
        EXPECT_EQ(token.json["token_type"], "Bearer");
        EXPECT_FALSE(token.json["access_token"].get<std::string>().empty());
        const auto idToken = token.json["id_token"].get<std::string>();
        const auto firstDot = idToken.find('.');
        // An ID token is header.payload.signature, and the claims are the part between the first
        // and last dot. In "aa.bbb.cc" the dots are at 2 and 6, so substr(3, 3) gives "bbb".
        const auto claims =
            Json::parse(*base64UrlDecode(idToken.substr(firstDot + 1, idToken.rfind('.') - firstDot - 1)));
        EXPECT_EQ(claims["email"], "player@example.com");
        EXPECT_EQ(claims["aud"], "desktop-client");
        EXPECT_EQ(claims["nonce"], "n-1");
        EXPECT_EQ(claims["iss"],
                  provider == "google" ? "https://accounts.google.com" : "https://appleid.apple.com");
        EXPECT_FALSE(claims["sub"].get<std::string>().empty());

        expectError(exchange(provider, code), 400, "invalid_grant"); // a code works once
    }
}

TEST_F(OAuth, RedirectCarriesTheStateEncoded)
{
    auto fields = authorizeFields("google");
    fields.emplace_back("email", "player@example.com");
    fields.emplace_back("decision", "allow");
    const auto body = form(fields);
    // Content-Length is computed from the encoded body, as the server needs it to know where the
    // form ends.
    const auto response =
        rawExchange(port, "POST /oauth/google/authorize HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                          "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                              + std::to_string(body.size()) + "\r\n\r\n" + body);
    EXPECT_EQ(response.rfind("HTTP/1.1 302", 0), 0u) << response;
    EXPECT_NE(response.find("\r\nLocation: " + redirect + "?code="), std::string::npos) << response;
    // The state st&ate/1 must travel as st%26ate%2F1. A bare '&' would end the value early and
    // leave the client with "st". The closing line break pins state as the last parameter.
    EXPECT_NE(response.find("&state=st%26ate%2F1\r\n"), std::string::npos) << response;
}

TEST_F(OAuth, TokenExchangeRefusals)
{
    struct Row
    {
        const char *name;
        std::string verifier;
        std::string redirect;
        const char *error;
    };
    // The first row has a valid length but hashes to another challenge; the second is below the
    // 43-character minimum. The third differs from the authorised redirect only in its port.
    const std::vector<Row> rows = {
        {"wrong verifier", std::string(43, 'a'), redirect, "invalid_grant"},
        {"short verifier", "abc", redirect, "invalid_grant"},
        {"other redirect", verifier, "http://127.0.0.1:2038/callback", "invalid_grant"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A new consent for each row, because the exchange that follows uses its code up.
        const auto code = queryOf(consent("google", authorizeFields("google"))).at("code");
        expectError(exchange("google", code, row.verifier, row.redirect), 400, row.error);
        // The failed attempt spent the code.
        expectError(exchange("google", code), 400, "invalid_grant");
    }
    // A Google code is no Apple code.
    const auto code = queryOf(consent("google", authorizeFields("google"))).at("code");
    expectError(exchange("apple", code), 400, "invalid_grant");
    expectError(exchange("google", ""), 400, "invalid_grant");
    EXPECT_EQ(
        request("POST", "/oauth/google/token", {}, "grant_type=password", "application/x-www-form-urlencoded")
            .json["error"],
        "unsupported_grant_type");
}

TEST_F(OAuth, AuthorisationRefusals)
{
    // Never redirect anywhere but this machine's loopback.
    for (const std::string uri : {"https://example.com/cb", "http://127.0.0.1.example.com:80/",
                                  "http://localhost", "javascript:alert(1)"}) {
        SCOPED_TRACE(uri);
        auto fields = authorizeFields("google");
        fields[1].second = uri;
        // An address that fails the check must not receive the error either, so the answer is a
        // plain 400 without a Location header.
        const auto reply = get("/oauth/google/authorize?" + form(fields));
        EXPECT_EQ(reply.status, 400);
        EXPECT_TRUE(reply.header("Location").empty());
    }
    EXPECT_EQ(get("/oauth/github/authorize?" + form(authorizeFields("google"))).status, 404);

    // Requests that cannot be served are answered through the redirect.
    auto plain = authorizeFields("google");
    plain[5].second = "plain";
    // The redirect address is acceptable this time, so the client hears of the unsupported
    // challenge method through it.
    const auto refused = get("/oauth/google/authorize?" + form(plain));
    EXPECT_EQ(refused.status, 302);
    EXPECT_EQ(queryOf(refused.header("Location")).at("error"), "invalid_request");

    // consent itself expects a 302, so a denial also returns to the client, with an error in place
    // of the code.
    const auto denied = queryOf(consent("google", authorizeFields("google"), "deny"));
    EXPECT_EQ(denied.at("error"), "access_denied");
    EXPECT_EQ(denied.count("code"), 0u);
}

// Drives the running local stack the way the application does: the identity emulator
// signs the user in, devserver knows the user by the emulator's ID token.
#include "../support/StackPorts.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>

using Json = nlohmann::json;

namespace {

// Speaks plain HTTP to the two local servers and checks that they agree about the same user. A
// test gets an ID token from the emulator, sends it as the bearer token to devserver, and compares
// what devserver reports with what the emulator returned. The call helper carries the JSON
// requests and checks each status itself, so tests may ignore its result. The provider test first
// walks the consent pages to get a provider token, which the emulator then exchanges for its own.
const int devserverPort = E2e::devserverPort();
const int authPort = E2e::authPort();

// Without the fixture's stack.env every call would fail with a less helpful message.
class KnownStack : public ::testing::Environment
{
    // GoogleTest runs this before the first test, and a fatal failure here keeps the tests from
    // running.
    void SetUp() override
    {
        ASSERT_TRUE(devserverPort > 0 && authPort > 0)
            << "no stack.env: run through ctest with the stack fixture";
    }
};
// Registered during static initialisation, since it must happen before the tests are started and
// this code has no main of its own. GoogleTest takes ownership of the object, so it is not deleted
// here.
const auto *knownStack = ::testing::AddGlobalTestEnvironment(new KnownStack);

// Joins the clock's last six digits with a random number from 0 to 999: 123456 and 78 give
// "12345678". Neither part is padded, so the length varies but never passes nine digits.
std::string uniqueSuffix()
{
    std::random_device rd;
    return std::to_string(std::chrono::system_clock::now().time_since_epoch().count() % 1000000)
           + std::to_string(rd() % 1000);
}

// Any method other than GET and DELETE is sent as POST. A transport failure is recorded and gives
// a null value; a wrong status is recorded too, but the body is still parsed and returned.
Json call(int port, const std::string &method, const std::string &path, const Json &body = nullptr,
          const std::string &bearer = {}, int expectedStatus = 200)
{
    // A new client for each call, so no connection or header carries over from one user's request
    // to the next.
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(5, 0);
    client.set_read_timeout(20, 0);
    httplib::Headers headers;
    if (!bearer.empty())
        headers.emplace("Authorization", "Bearer " + bearer);
    // The default body is JSON null, which would dump as the text "null"; it is sent as an empty
    // body instead.
    const std::string text = body.is_null() ? std::string() : body.dump();
    auto result = method == "GET"      ? client.Get(path, headers)
                  : method == "DELETE" ? client.Delete(path, headers, text, "application/json")
                                       : client.Post(path, headers, text, "application/json");
    if (!result) {
        ADD_FAILURE() << method << ' ' << path << ": " << httplib::to_string(result.error());
        return Json();
    }
    EXPECT_EQ(result->status, expectedStatus) << method << ' ' << path << ": " << result->body;
    // The last argument turns parse exceptions off, so a reply that is not JSON gives a discarded
    // value and does not throw.
    return Json::parse(result->body, nullptr, false);
}

// Ends in a colon because the operation name follows directly, as in "signUp" or "signInWithIdp".
const std::string toolkit = "/identitytoolkit.googleapis.com/v1/accounts:";

// The stand-in browser flow: consent form, redirect with a code, code exchange with PKCE.
std::string standInIdToken(const std::string &provider, const std::string &email)
{
    httplib::Client client("127.0.0.1", devserverPort);
    // A verifier and its S256 challenge, from RFC 7636.
    const std::string rfcVerifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";
    // The challenge is the base64url SHA-256 of the verifier. The consent step sends this one and
    // the exchange sends the verifier, so the two constants can only be changed together.
    const std::string rfcChallenge = "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM";
    const std::string redirect = "http://127.0.0.1:2037/";
    httplib::Params consent = {{"client_id", "desktop-client"},
                               {"redirect_uri", redirect},
                               {"response_type", "code"},
                               {"state", "s1"},
                               {"code_challenge", rfcChallenge},
                               {"code_challenge_method", "S256"},
                               {"scope", "openid email profile"},
                               {"email", email},
                               {"name", "E2E Player"},
                               {"decision", "allow"}};
    auto consentReply = client.Post("/oauth/" + provider + "/authorize", consent);
    // The 302 is the wanted result: httplib does not follow redirects unless told to, which leaves
    // the Location header here to be read.
    if (!consentReply || consentReply->status != 302) {
        ADD_FAILURE() << "consent failed";
        return {};
    }
    const auto location = consentReply->get_header_value("Location");
    const auto codeAt = location.find("code=");
    // rfind with position 0 matches only at the start, so this asks whether the location begins
    // with the redirect address.
    if (location.rfind(redirect, 0) != 0 || codeAt == std::string::npos) {
        ADD_FAILURE() << "unexpected redirect " << location;
        return {};
    }
    const auto code = location.substr(codeAt + 5, location.find('&', codeAt) - codeAt - 5);
    // Repeats the redirect address and client id of the consent step, as the authorization code
    // flow expects.
    httplib::Params exchange = {{"grant_type", "authorization_code"},
                                {"code", code},
                                {"code_verifier", rfcVerifier},
                                {"redirect_uri", redirect},
                                {"client_id", "desktop-client"}};
    auto tokenReply = client.Post("/oauth/" + provider + "/token", exchange);
    if (!tokenReply || tokenReply->status != 200) {
        ADD_FAILURE() << "token exchange failed";
        return {};
    }
    // A reply without the token gives an empty string, which the caller asserts against.
    return Json::parse(tokenReply->body).value("id_token", "");
}

} // namespace

TEST(Stack, SignUpSyncLinkAndReadBack)
{
    const auto suffix = uniqueSuffix();
    const auto signUp = call(authPort, "POST", toolkit + "signUp?key=fake-api-key",
                             {{"email", "e2e" + suffix + "@example.com"},
                              {"password", "secret-123"},
                              {"returnSecureToken", true}});
    const auto idToken = signUp.value("idToken", "");
    ASSERT_FALSE(idToken.empty()) << signUp.dump();

    // The inner braces around "email" make a one-element array, so providers is sent as a list.
    const auto sync = call(
        devserverPort, "POST", "/auth/sync",
        {{"udid", "fp-0123456789abcdef0123456789abcdef"}, {"platform", "windows"}, {"providers", {"email"}}},
        idToken);
    // The fallbacks are chosen to fail: a missing account_id reads as 0 and a missing is_banned as
    // true.
    EXPECT_GT(sync.value("account_id", 0), 0);
    EXPECT_EQ(sync.value("is_banned", true), false);

    // At most nine digits follow the prefix, so the name stays within the 16 characters Minecraft
    // allows.
    const std::string mcName = "E2E_" + suffix.substr(0, 10);
    const auto issued = call(devserverPort, "POST", "/dev/link-codes", {{"mc_name", mcName}});
    const auto code = issued.value("code", "");
    ASSERT_FALSE(code.empty()) << issued.dump();
    // The result is dropped because call already checks for 200; the link itself is verified
    // through /account/me below.
    call(devserverPort, "POST", "/account/links/minecraft", {{"otp_code", code}, {"account_type", "main"}},
         idToken);

    const auto me = call(devserverPort, "GET", "/account/me", nullptr, idToken);
    // The two fallbacks differ on purpose, so two missing ids do not compare as equal.
    EXPECT_EQ(me.value("uid", ""), signUp.value("localId", "-"));
    EXPECT_EQ(me["minecraft"]["main"]["mc_name"], mcName);
    EXPECT_EQ(me["minecraft"]["main"]["mc_uuid"], issued["mc_uuid"]);
    EXPECT_EQ(me["providers"], Json({"email"}));

    // Without the token, or with a token the emulator never issued, devserver refuses.
    call(devserverPort, "GET", "/account/me", nullptr, {}, 401);
    // Half a token still starts like the real one, but it is no longer a complete signed token.
    call(devserverPort, "GET", "/account/me", nullptr, idToken.substr(0, idToken.size() / 2), 401);
}

TEST(Stack, StandInSignInPagesWorkWithTheEmulator)
{
    for (const std::string provider : {"google", "apple"}) {
        SCOPED_TRACE(provider);
        // A separate address for each provider and run, so each sign-in gets its own emulator
        // user.
        const auto email = provider + uniqueSuffix() + "@example.com";
        const auto providerIdToken = standInIdToken(provider, email);
        ASSERT_FALSE(providerIdToken.empty());

        // The emulator names the provider "google.com", while devserver is told plain "google" in
        // the sync below.
        const auto providerId = provider + ".com";
        const auto signIn = call(authPort, "POST", toolkit + "signInWithIdp?key=fake-api-key",
                                 {{"postBody", "id_token=" + providerIdToken + "&providerId=" + providerId},
                                  {"requestUri", "http://127.0.0.1:2037/"},
                                  {"returnSecureToken", true},
                                  {"returnIdpCredential", true}});
        // Fatal, because indexing a const JSON object by a missing key is undefined behaviour.
        ASSERT_TRUE(signIn.contains("idToken")) << signIn.dump();
        EXPECT_EQ(signIn.value("providerId", ""), providerId);
        EXPECT_EQ(signIn.value("email", ""), email);

        const auto idToken = signIn["idToken"].get<std::string>();
        // The sync comes before /account/me, which is then expected to report the same provider
        // list.
        call(devserverPort, "POST", "/auth/sync",
             {{"udid", "fp-e2e"}, {"platform", "windows"}, {"providers", {provider}}}, idToken);
        const auto me = call(devserverPort, "GET", "/account/me", nullptr, idToken);
        EXPECT_EQ(me.value("uid", ""), signIn.value("localId", "-"));
        EXPECT_EQ(me["providers"], Json({provider}));
    }
}

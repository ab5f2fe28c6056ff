/*
 * Unit tests for the parts of the dev server that need no HTTP request: path splitting and route
 * matching, token claims, base64url and SHA-256, and the schema version of the database. Most
 * router tests share sampleRouter, which registers one set of routes in either order, while the
 * encoding and token tests build their inputs in place. The two Schema tests work on a real SQLite
 * file in the temp directory and use nested scopes, so that one stage has closed the file before
 * the next one opens it.
 */
#include "Database.h"
#include "Migrations.h"
#include "Router.h"
#include "Sha256.h"
#include "TokenVerifier.h"

#include "ServerFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

Router sampleRouter(bool paramFirst)
{
    Router router;
    // The label is ignored and every handler is empty: the tests tell routes apart by the
    // parameters a match returns, never by calling a handler.
    const auto named = [](const char *) { return Handler([](Context &) {}); };
    if (paramFirst) {
        router.add("GET", "/guilds/{id}", Access::Account, named("id"));
        router.add("GET", "/guilds/mine", Access::Account, named("mine"));
    } else {
        router.add("GET", "/guilds/mine", Access::Account, named("mine"));
        router.add("GET", "/guilds/{id}", Access::Account, named("id"));
    }
    router.add("DELETE", "/guilds/{id}/invites/{code}", Access::Account, named("revoke"));
    // The two card routes have three and four segments, so /players/by-discord/123/profile-card
    // can fit only the second one.
    router.add("GET", "/players/{name}/profile-card", Access::Account, named("card"));
    router.add("GET", "/players/by-discord/{id}/profile-card", Access::Account, named("discord"));
    return router;
}

} // namespace

TEST(Router, LiteralSegmentsWinOverParametersInAnyOrder)
{
    for (const bool paramFirst : {true, false}) {
        SCOPED_TRACE(paramFirst ? "parameter route registered first" : "literal route registered first");
        const Router router = sampleRouter(paramFirst);
        // The optional from splitPath is dereferenced unchecked because this path is well formed;
        // malformed ones give an empty optional, as RefusesWhatDoesNotMatch shows.
        const auto mine = router.match("GET", *splitPath("/guilds/mine"));
        ASSERT_NE(mine.route, nullptr);
        // Empty parameters prove that the literal route won, since the {id} route would have
        // returned id = "mine".
        EXPECT_TRUE(mine.params.empty());
        const auto byId = router.match("GET", *splitPath("/guilds/42"));
        ASSERT_NE(byId.route, nullptr);
        EXPECT_EQ(byId.params.at("id"), "42");
        const auto discord = router.match("GET", *splitPath("/players/by-discord/123/profile-card"));
        ASSERT_NE(discord.route, nullptr);
        EXPECT_EQ(discord.params.at("id"), "123");
    }
}

TEST(Router, EncodedSlashStaysInsideItsSegment)
{
    const Router router = sampleRouter(false);
    // Splitting at slashes has to come before percent-decoding. Decoded first, this path would
    // have five segments and miss the four-segment revoke route.
    const auto m = router.match("DELETE", *splitPath("/guilds/7/invites/AB%2FCD%20E"));
    ASSERT_NE(m.route, nullptr);
    EXPECT_EQ(m.params.at("id"), "7");
    EXPECT_EQ(m.params.at("code"), "AB/CD E");

    // The escapes spell one Japanese letter and two slashes. The ".." inside the segment stays
    // plain text and is not resolved as a step up, and the query is cut off before matching.
    const auto name = router.match("GET", *splitPath("/players/%E3%81%82%2F..%2Fx/profile-card?x=1"));
    ASSERT_NE(name.route, nullptr);
    EXPECT_EQ(name.params.at("name"), "あ/../x");
}

TEST(Router, RefusesWhatDoesNotMatch)
{
    const Router router = sampleRouter(false);
    const auto wrongMethod = router.match("POST", *splitPath("/guilds/mine"));
    EXPECT_EQ(wrongMethod.route, nullptr);
    // pathKnown tells a path that exists under another method from one that no route has, so the
    // two refusals can be told apart although route is null in both.
    EXPECT_TRUE(wrongMethod.pathKnown);
    const auto unknown = router.match("GET", *splitPath("/guilds/1/2/3"));
    EXPECT_EQ(unknown.route, nullptr);
    EXPECT_FALSE(unknown.pathKnown);
    // An empty segment is not an id.
    EXPECT_EQ(router.match("GET", *splitPath("/guilds/")).route, nullptr);
    // In order: digits that are not hex, an escape cut short, an encoded NUL, a path without a
    // leading slash, and nothing at all. splitPath itself refuses them, before any route is looked
    // at.
    for (const char *bad : {"/guilds/%zz", "/guilds/%4", "/guilds/%00", "guilds", ""})
        EXPECT_FALSE(splitPath(bad).has_value()) << bad;
}

TEST(Router, RestParameterTakesTheRemainingSegments)
{
    Router router;
    // The rest route also fits the paths of the two routes after it and is registered first, so
    // those can win only by precedence.
    router.add("GET", "/site/{*path}", Access::Public, [](Context &) {});
    router.add("GET", "/site/rule", Access::Public, [](Context &) {});
    router.add("GET", "/site/{page}/edit", Access::Public, [](Context &) {});
    // A rest parameter has to be the last segment; a pattern that goes on after it is refused at
    // registration, not at match time.
    EXPECT_THROW(router.add("GET", "/x/{*rest}/y", Access::Public, [](Context &) {}), std::invalid_argument);

    // The rest value is the decoded segments joined by slashes, with a trailing slash kept, so
    // a/b%2Fc/ reads a/b/c/. With nothing left over the parameter is present but empty.
    const std::vector<std::pair<const char *, const char *>> rows = {
        {"/site", ""},
        {"/site/", ""},
        {"/site/a/b%2Fc/", "a/b/c/"},
        {"/site/faq", "faq"},
    };
    for (const auto &[path, rest] : rows) {
        SCOPED_TRACE(path);
        const auto m = router.match("GET", *splitPath(path));
        ASSERT_NE(m.route, nullptr);
        EXPECT_EQ(m.params.at("path"), rest);
    }
    // Fixed routes of any length win over the rest parameter.
    EXPECT_EQ(router.match("GET", *splitPath("/site/rule")).params.count("path"), 0u);
    EXPECT_EQ(router.match("GET", *splitPath("/site/x/edit")).params.at("page"), "x");
    EXPECT_EQ(router.match("GET", *splitPath("/other")).route, nullptr);
}

TEST(TokenVerifier, ChecksEveryClaim)
{
    const TokenVerifier verifier("demo-test");
    // One instant serves both the rows and the verify calls, so now - 1 is expired by exactly one
    // second however long the loop takes.
    const auto now = Clock::realNow();
    struct Row
    {
        const char *name;
        std::string token;
        bool accepted;
    };
    // The large exp values probe the number conversion. A signed 64-bit integer ends at 2^63 - 1,
    // so 2^63, 2^64 - 1 and 1e300 do not fit and must be refused, not wrapped or cast, while a
    // fraction such as 3600.5 seconds ahead is fine.
    const std::vector<Row> rows = {
        {"emulator token", makeToken("u1"), true},
        {"other project", makeToken("u1", {{"aud", "demo-other"}}), false},
        {"other issuer", makeToken("u1", {{"iss", "https://securetoken.google.com/demo-other"}}), false},
        {"expired", makeToken("u1", {{"exp", now - 1}}), false},
        {"exp as text", makeToken("u1", {{"exp", "9999999999"}}), false},
        {"no exp", makeToken("u1", {{"exp", nullptr}}), false},
        {"no subject", makeToken("u1", {{"sub", nullptr}}), false},
        {"empty subject", makeToken("", {}), false},
        {"numeric subject", makeToken("u1", {{"sub", 5}}), false},
        {"signed token", makeToken("u1", {}, {{"alg", "RS256"}, {"kid", "x"}}), false},
        {"alg not text", makeToken("u1", {}, {{"alg", 5}}), false},
        {"alg as a list", makeToken("u1", {}, {{"alg", {"none"}}}), false},
        {"no alg", makeToken("u1", {}, {{"typ", "JWT"}}), false},
        {"fractional exp ahead", makeToken("u1", {{"exp", static_cast<double>(now) + 3600.5}}), true},
        {"exp beyond the integer range", makeToken("u1", {{"exp", 1e300}}), false},
        {"exp far below the integer range", makeToken("u1", {{"exp", -1e300}}), false},
        {"exp of 2^63", makeToken("u1", {{"exp", 9223372036854775808ULL}}), false},
        {"exp of 2^64 - 1", makeToken("u1", {{"exp", 18446744073709551615ULL}}), false},
        {"alg none with a signature", makeToken("u1") + "c2ln", false},
        {"two parts", "eyJhbGciOiJub25lIn0.e30", false},
        {"garbage", "not a token", false},
        {"claims not json", "eyJhbGciOiJub25lIn0.bm90IGpzb24.", false},
    };
    for (const auto &row : rows) {
        std::string error;
        const auto identity = verifier.verify(row.token, now, error);
        EXPECT_EQ(identity.has_value(), row.accepted) << row.name << ": " << error;
        // The second condition keeps a wrongly refused token from being dereferenced as an empty
        // optional; the mismatch has already been reported above.
        if (row.accepted && identity) {
            EXPECT_EQ(identity->uid, "u1");
            EXPECT_EQ(identity->email, "u1@example.com");
        }
    }
}

TEST(Encoding, Base64UrlRoundTripsAndRejectsJunk)
{
    // Lengths 0 to 4 cover every remainder of a division by 3, and so each possible tail. The
    // explicit length 4 keeps the NUL byte, where a plain literal would end after two bytes.
    for (const std::string &text :
         std::vector<std::string>{"", "a", "ab", "abc", "abcd", std::string("\xff\xfe\x00\x01", 4)}) {
        const auto decoded = base64UrlDecode(base64UrlEncode(text));
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(*decoded, text);
    }
    // A single character carries 6 bits, less than one byte, so no input encodes to it. The next
    // value holds a character outside the alphabet.
    EXPECT_FALSE(base64UrlDecode("a").has_value());
    EXPECT_FALSE(base64UrlDecode("ab$c").has_value());
}

TEST(Encoding, Sha256MatchesKnownDigests)
{
    const auto hex = [](const std::string &bytes) {
        std::string out;
        for (const char c : bytes) {
            static const char *digits = "0123456789abcdef";
            // The cast comes first because char may be signed, and a negative value would index
            // before the table. Byte 0xE3 gives digits 14 and 3, "e3".
            out.push_back(digits[static_cast<unsigned char>(c) >> 4]);
            out.push_back(digits[static_cast<unsigned char>(c) & 15]);
        }
        return out;
    };
    EXPECT_EQ(hex(sha256("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hex(sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // A thousand bytes are 15 full blocks of 64 and 40 bytes more, so this runs through several
    // blocks, where the two inputs above fit into one.
    EXPECT_EQ(hex(sha256(std::string(1000, 'a'))),
              "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3");
    // The PKCE example of RFC 7636, appendix B.
    EXPECT_EQ(base64UrlEncode(sha256("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(Schema, RefusesADatabaseFromANewerProgram)
{
    // The process id in the name keeps test runs at the same time from sharing a file.
    const auto path = std::filesystem::temp_directory_path()
                      / ("devserver-newer-schema-" + std::to_string(::getpid()) + ".sqlite");
    std::filesystem::remove(path);
    {
        Database db(path.string());
        // 999 stands for a schema this program does not know. Opening such a file must throw
        // instead of running on tables of unknown shape.
        db.setUserVersion(999);
    }
    EXPECT_THROW(DevServer(path.string(), ServerSettings{}), DatabaseError);
    std::filesystem::remove(path);
}

TEST(Schema, UpgradesAnOlderDatabaseAndKeepsItsData)
{
    const auto path = std::filesystem::temp_directory_path()
                      / ("devserver-older-schema-" + std::to_string(::getpid()) + ".sqlite");
    std::filesystem::remove(path);
    {
        // The file as a devserver that knew only the first schema step left it, seeded.
        Database db(path.string());
        migrate(db, 1);
        // This mark is what the seed-sakura check at the end relies on: a file that carries it
        // must not get the seed accounts added.
        db.run("INSERT INTO meta (key, value) VALUES ('seeded', '1')");
        db.run("INSERT INTO accounts (uid, created_at) VALUES ('old-user', '2024-01-01T00:00:00Z')");
        db.run("INSERT INTO announcements (channel, title, content, published_at)"
               " VALUES ('admin', 'old news', '', '2024-01-01T00:00:00Z')");
    }
    {
        // Constructing the server is enough to upgrade the file. The scope destroys it again
        // before the file is opened for the checks.
        DevServer upgraded(path.string(), ServerSettings{});
    }
    Database db(path.string());
    EXPECT_EQ(db.userVersion(), latestSchemaVersion());
    // The version number alone would not show that the steps did their work, so a table and the
    // old rows are looked up as well.
    EXPECT_TRUE(db.scalar("SELECT 1 FROM sqlite_master WHERE name = 'oauth_codes'").has_value());
    EXPECT_TRUE(db.scalar("SELECT 1 FROM accounts WHERE uid = 'old-user'").has_value());
    EXPECT_TRUE(db.scalar("SELECT 1 FROM announcements WHERE title = 'old news'").has_value());
    EXPECT_FALSE(db.scalar("SELECT 1 FROM accounts WHERE uid = 'seed-sakura'").has_value())
        << "a seeded file is not seeded again";
    std::filesystem::remove(path);
}

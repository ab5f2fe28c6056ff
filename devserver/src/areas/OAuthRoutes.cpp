/*
 * Plays the Google and Apple sign-in pages for local development, using the OAuth authorization
 * code flow with PKCE. The GET page shows a form, its POST stores the chosen account under a fresh
 * code in oauth_codes and redirects to the app, and the token call trades that code for an ID
 * token. That table is the only state the steps share. Both authorize handlers run checkClient
 * before requestProblem, because the second reports its findings through the redirect address the
 * first has checked.
 */
#include "Areas.h"

#include "../Context.h"
#include "../Sha256.h"

#include <httplib.h>

namespace {

constexpr std::int64_t codeSeconds = 5 * 60;
constexpr std::int64_t idTokenSeconds = 3600;

// One row per provider: key is both the path segment and the value stored with a code, label
// appears on the page, and issuer becomes the iss claim.
struct Provider
{
    const char *key;
    const char *label;
    const char *issuer;
};

// Matches the key exactly, including case. The result points into a static table, so it stays
// valid and must not be freed; an unknown key gives null.
const Provider *providerFor(const std::string &key)
{
    static const Provider providers[] = {
        {"google", "Google", "https://accounts.google.com"},
        {"apple", "Apple", "https://appleid.apple.com"},
    };
    for (const auto &p : providers) {
        if (key == p.key)
            return &p;
    }
    return nullptr;
}

// The app listens on a loopback port for the redirect; anything else would make
// this page an open redirector.
bool isLoopbackRedirect(const std::string &uri)
{
    for (const char *prefix : {"http://127.0.0.1:", "http://localhost:", "http://[::1]:"}) {
        const std::string p = prefix;
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test.
        if (uri.rfind(p, 0) != 0)
            continue;
        const auto rest = uri.substr(p.size());
        const auto portEnd = rest.find_first_not_of("0123456789");
        const auto port = rest.substr(0, portEnd);
        if (port.empty() || port.size() > 5)
            return false;
        // The port must end the address or be followed by a path or query. For "5000/cb" portEnd
        // is 4 and rest[4] is '/', so it passes; "80@host" is refused, since there the loopback
        // part would be mere user info before another host.
        return portEnd == std::string::npos || rest[portEnd] == '/' || rest[portEnd] == '?';
    }
    return false;
}

// Treats a missing parameter as an empty one, so callers test only for emptiness. Path segments
// come from ctx.param instead.
std::string param(const Context &ctx, const char *name)
{
    return ctx.query(name).value_or("");
}

// Appends with "&" when the address already has a query. The query text goes in unchanged, so
// callers must encode its values first.
std::string withQuery(const std::string &uri, const std::string &query)
{
    return uri + (uri.find('?') == std::string::npos ? "?" : "&") + query;
}

// The title is escaped here but the body is inserted as markup, so callers must escape any request
// value they put in it.
std::string page(const std::string &title, const std::string &body)
{
    return "<!DOCTYPE html><html lang=\"ja\"><head><meta charset=\"utf-8\"><title>" + htmlEscape(title)
           + "</title></head><body style=\"font-family:sans-serif;margin:3em;max-width:30em\"><h1>"
           + htmlEscape(title) + "</h1>" + body + "</body></html>";
}

std::string hidden(const char *name, const std::string &value)
{
    return "<input type=\"hidden\" name=\"" + std::string(name) + "\" value=\"" + htmlEscape(value) + "\">";
}

// Checks what must hold before anything is sent back to redirect_uri.
const Provider &checkClient(const Context &ctx)
{
    const Provider *provider = providerFor(ctx.param("provider"));
    if (!provider)
        throw ApiError::notFound("不明なプロバイダーです");
    // Any non-empty id of up to 256 bytes is accepted; token() later compares it with the one
    // stored beside the code.
    if (param(ctx, "client_id").empty() || param(ctx, "client_id").size() > 256)
        throw ApiError::validation("client_id がありません");
    if (!isLoopbackRedirect(param(ctx, "redirect_uri")) || param(ctx, "redirect_uri").size() > 512)
        throw ApiError::validation("redirect_uri はこのマシンのループバックアドレスに限ります");
    return *provider;
}

// Problems the client can hear about through its redirect.
std::string requestProblem(const Context &ctx)
{
    if (param(ctx, "response_type") != "code")
        return "unsupported_response_type";
    const auto challenge = param(ctx, "code_challenge");
    // A SHA-256 digest is 32 bytes, which takes 43 characters in unpadded base64url, hence the
    // lower bound.
    if (param(ctx, "code_challenge_method") != "S256" || challenge.size() < 43 || challenge.size() > 128)
        return "invalid_request";
    if (param(ctx, "state").size() > 512 || param(ctx, "nonce").size() > 512
        || param(ctx, "scope").size() > 1024)
        return "invalid_request";
    return {};
}

void authorizePage(Context &ctx)
{
    const Provider &provider = checkClient(ctx);
    const auto redirect = param(ctx, "redirect_uri");
    if (const auto problem = requestProblem(ctx); !problem.empty()) {
        ctx.redirect(withQuery(redirect, "error=" + problem + "&state=" + urlEncode(param(ctx, "state"))));
        return;
    }
    std::string email = param(ctx, "login_hint");
    if (email.empty() || email.size() > 254)
        email = "player@example.com";
    std::string form = "<p>ローカル開発用の" + std::string(provider.label)
                       + "ログインです。アプリに渡すアカウントを入力してください。</p><form method=\"post\">";
    // Nothing is stored until the decision, so the request travels inside the form. The form names
    // no action, so the browser posts to this same address, where authorizeDecision answers.
    for (const char *name : {"client_id", "redirect_uri", "response_type", "state", "code_challenge",
                             "code_challenge_method", "scope", "nonce"})
        form += hidden(name, param(ctx, name));
    form += "<p><label>メールアドレス<br><input name=\"email\" size=\"40\" value=\"" + htmlEscape(email)
            + "\"></label></p><p><label>表示名<br><input name=\"name\" size=\"40\" value=\"Zelora "
              "Player\"></label></p>"
              "<p><button name=\"decision\" value=\"allow\">許可</button> "
              "<button name=\"decision\" value=\"deny\">拒否</button></p></form>";
    ctx.html(200, page(std::string(provider.label) + "でログイン", form));
}

// Repeats both checks of the page, since the fields come back from the browser and may differ from
// what was shown. The state is encoded once here for all of the redirects below.
void authorizeDecision(Context &ctx)
{
    const Provider &provider = checkClient(ctx);
    const auto redirect = param(ctx, "redirect_uri");
    const auto state = urlEncode(param(ctx, "state"));
    if (const auto problem = requestProblem(ctx); !problem.empty()) {
        ctx.redirect(withQuery(redirect, "error=" + problem + "&state=" + state));
        return;
    }
    // Anything but "allow", including a missing field, counts as a refusal.
    if (param(ctx, "decision") != "allow") {
        ctx.redirect(withQuery(redirect, "error=access_denied&state=" + state));
        return;
    }
    const auto email = param(ctx, "email");
    const auto name = param(ctx, "name");
    if (email.size() < 3 || email.size() > 254 || email.find('@') == std::string::npos || name.size() > 64)
        throw ApiError::validation("メールアドレスか表示名が正しくありません");

    const auto code = randomToken(40, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    // An empty nonce is stored as null, which later makes token() leave the claim out.
    std::optional<std::string> nonce;
    if (!param(ctx, "nonce").empty())
        nonce = param(ctx, "nonce");
    // Expired codes are cleared whenever a new one is issued; token() also checks the expiry
    // itself, so leftover rows cannot be redeemed.
    ctx.db.run("DELETE FROM oauth_codes WHERE expires_at <= ?", ctx.clock.nowIso());
    ctx.db.run("INSERT INTO oauth_codes (code, provider, client_id, redirect_uri, code_challenge, scope, "
               "nonce, email, name,"
               " expires_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
               code, provider.key, param(ctx, "client_id"), redirect, param(ctx, "code_challenge"),
               param(ctx, "scope"), nonce, email, name.empty() ? email.substr(0, email.find('@')) : name,
               Clock::toIso(ctx.clock.now() + codeSeconds));
    ctx.redirect(withQuery(redirect, "code=" + code + "&state=" + state));
}

void oauthError(Context &ctx, const std::string &error, const std::string &description)
{
    ctx.json(400, {{"error", error}, {"error_description", description}, {"message", description}});
}

// A stable numeric subject per provider and address, like the real providers give.
std::string subjectFor(const std::string &provider, const std::string &email)
{
    const auto digest = sha256(provider + ":" + email);
    std::string sub = "1";
    // Yields 21 digits, the leading 1 plus one per digest byte: 199 gives 199 % 10 = 9. The
    // unsigned cast keeps the remainder from going negative. The address is hashed as typed, so
    // another letter case means another subject.
    for (size_t i = 0; i < 20; ++i)
        sub.push_back(static_cast<char>('0' + static_cast<unsigned char>(digest[i]) % 10));
    return sub;
}

// Redeems a code in two stages: find and delete the row in one transaction, then compare the
// request with the stored values and build the tokens.
void token(Context &ctx)
{
    const Provider *provider = providerFor(ctx.param("provider"));
    if (!provider)
        throw ApiError::notFound("不明なプロバイダーです");
    if (param(ctx, "grant_type") != "authorization_code") {
        oauthError(ctx, "unsupported_grant_type", "only authorization_code is supported");
        return;
    }
    const auto code = param(ctx, "code");
    const auto verifier = param(ctx, "code_verifier");
    Transaction tx(ctx.db);
    auto st = ctx.db.prepare(
        "SELECT client_id, redirect_uri, code_challenge, scope, nonce, email, name FROM oauth_codes"
        " WHERE code = ? AND provider = ? AND expires_at > ?");
    st.bindAll(code, provider->key, ctx.clock.nowIso());
    if (code.empty() || !st.step()) {
        oauthError(ctx, "invalid_grant", "unknown, used or expired code");
        return;
    }
    const auto clientId = st.text(0);
    const auto redirect = st.text(1);
    const auto challenge = st.text(2);
    const auto scope = st.text(3);
    const auto nonce = st.optionalText(4);
    const auto email = st.text(5);
    const auto name = st.text(6);
    // A code is spent by any attempt, as with the real providers.
    ctx.db.run("DELETE FROM oauth_codes WHERE code = ?", code);
    // Committing before the comparisons below is what makes a failed attempt use up the code;
    // returning earlier would leave the delete uncommitted.
    tx.commit();

    if (param(ctx, "client_id") != clientId) {
        oauthError(ctx, "invalid_client", "client_id does not match the code");
        return;
    }
    if (param(ctx, "redirect_uri") != redirect) {
        oauthError(ctx, "invalid_grant", "redirect_uri does not match the code");
        return;
    }
    // PKCE check: hashing the verifier must reproduce the challenge stored at authorization, which
    // ties the exchange to the client that began it.
    if (verifier.size() < 43 || verifier.size() > 128 || base64UrlEncode(sha256(verifier)) != challenge) {
        oauthError(ctx, "invalid_grant", "code_verifier does not match the challenge");
        return;
    }

    // The token times come from Clock::realNow, whereas the code's expiry is measured on
    // ctx.clock.
    const auto now = Clock::realNow();
    Json claims = {{"iss", provider->issuer},
                   {"aud", clientId},
                   {"sub", subjectFor(provider->key, email)},
                   {"email", email},
                   {"email_verified", true},
                   {"iat", now},
                   {"exp", now + idTokenSeconds}};
    if (std::string(provider->key) == "google") {
        claims["azp"] = clientId;
        claims["name"] = name;
    }
    if (nonce)
        claims["nonce"] = *nonce;
    // A JWT is header, claims and signature joined by dots; with alg "none" the signature is
    // empty, so the text ends in a dot.
    const auto idToken =
        base64UrlEncode(R"({"alg":"none","typ":"JWT"})") + "." + base64UrlEncode(dumpJson(claims)) + ".";
    const auto accessToken =
        "devserver." + randomToken(40, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    ctx.ok({{"access_token", accessToken},
            {"expires_in", idTokenSeconds - 1},
            {"token_type", "Bearer"},
            {"scope", scope},
            {"id_token", idToken}});
}

} // namespace

void addOAuthRoutes(Router &router)
{
    // The two browser-facing routes share one path and ask for HTML errors; the token route,
    // called by the app, keeps the default style.
    router.add("GET", "/oauth/{provider}/authorize", Access::Public, authorizePage, ErrorStyle::Html);
    router.add("POST", "/oauth/{provider}/authorize", Access::Public, authorizeDecision, ErrorStyle::Html);
    router.add("POST", "/oauth/{provider}/token", Access::Public, token);
}

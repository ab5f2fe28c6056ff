/*
 * Runs sign-in, account linking, verification mail and sign-out against the platform's identity
 * provider, and turns failures into the app's own exceptions. Most operations share one shape: the
 * provider's result goes through `unwrap`, which throws on refusal, the exception is kept as an
 * exception_ptr, and `convert` logs it and rethrows it as the operation's FailureRule says. Google
 * and Apple operations first obtain tokens from an injected source or a browser component, then
 * hand a credential to the provider. The signed-in user is held by the provider, not here, so it
 * is asked for again whenever it matters.
 */
#include "services/AuthService.h"

#include "platform/Platform.h"
#include "services/ApiExceptions.h"
#include "services/oauth/OAuthSignIns.h"
#include "utils/DebugLog.h"
#include "utils/ErrorText.h"

#include <exception>
#include <stdexcept>

namespace {

// What a failure becomes, by where it came from (see `convert`).
enum class As { FirebaseUser, Auth, Network, PassOn };

// One row per operation: `convert` picks a column by the type of the exception it caught and
// throws the kind named there. The prefix is UTF-8 text that starts the log line.
struct FailureRule
{
    As identityCode; // the identity service refused with a code
    As appError;     // an AppException from inside the operation
    As other;        // anything else
    const char *prefix;
};

// FirebaseUser keeps the provider's code in the exception, so a caller can tell refusals apart;
// failures without a code become a plain AuthException.
constexpr FailureRule signInEmailRule{As::FirebaseUser, As::Auth, As::Auth,
                                      "[AuthService] メールログイン失敗: "};
constexpr FailureRule registerRule{As::FirebaseUser, As::Auth, As::Auth, "[AuthService] メール登録失敗: "};
constexpr FailureRule linkEmailRule{As::FirebaseUser, As::Auth, As::Auth, "[AuthService] メールリンク失敗: "};
constexpr FailureRule resetRule{As::FirebaseUser, As::Auth, As::Auth,
                                "[AuthService] パスワードリセット失敗: "};
// Unlike the other mail and password rules, a failure without a code counts as a network problem
// here.
constexpr FailureRule resendRule{As::FirebaseUser, As::Network, As::Network,
                                 "[AuthService] 確認メール再送失敗: "};
constexpr FailureRule anonymousRule{As::Auth, As::Auth, As::Auth, "[AuthService] 匿名ログイン失敗: "};
// PassOn lets the NetworkException of a cancelled Google sign-in reach the caller unchanged;
// As::Auth in that column would turn it into an AuthException.
constexpr FailureRule googleSignInRule{As::Auth, As::PassOn, As::Auth, "[AuthService] Googleログイン失敗: "};
constexpr FailureRule googleLinkRule{As::Auth, As::PassOn, As::Auth, "[AuthService] Googleリンク失敗: "};
constexpr FailureRule appleLinkRule{As::Auth, As::PassOn, As::Auth, "[AuthService] Appleリンク失敗: "};
constexpr FailureRule reloadRule{As::Network, As::Network, As::Network, "[AuthService] reload失敗: "};
constexpr FailureRule signOutRule{As::Network, As::PassOn, As::Network, "[AuthService] ログアウト失敗: "};

// The identity service refused: carries its code out of the operation to `convert`.
struct IdentityFailure : std::runtime_error
{
    // The base class is initialised before the member, so the code is read before `e` is moved
    // from.
    explicit IdentityFailure(IdentityError e)
        : std::runtime_error(e.code.toStdString())
        , error(std::move(e))
    {}
    IdentityError error;
};

// Separates two failures: an error from the provider becomes an IdentityFailure and falls under a
// rule's `identityCode`, while a success without a value is a plain runtime_error and falls under
// `other`.
template<class T> T unwrap(IdentityResult<T> result)
{
    if (!result.ok())
        throw IdentityFailure(*result.error);
    if (!result.value)
        throw std::runtime_error("the identity service answered without a result");
    return std::move(*result.value);
}

// A missing provider is reported as if the provider had refused with the code "no-app". Under
// signInEmailRule that gives FirebaseAuthUserException("no-app"), under signOutRule a
// NetworkException. Call it inside an operation's try block so that the rule applies.
IdentityProvider &identity()
{
    IdentityProvider *provider = Platform::identityProvider();
    if (provider == nullptr)
        throw IdentityFailure({QStringLiteral("no-app"), QStringLiteral("no identity provider registered")});
    return *provider;
}

// `code` is used only for FirebaseUser and `cause` only for Network; AuthException carries
// neither, so its details survive only in the log. PassOn is handled in `convert` and has no
// exception of its own, so here it ends as AuthException.
[[noreturn]] void throwAs(As kind, const QString &code, const QString &cause)
{
    switch (kind) {
    case As::FirebaseUser:
        throw FirebaseAuthUserException(code);
    case As::Network:
        throw NetworkException(cause);
    case As::Auth:
    case As::PassOn:
        break;
    }
    throw AuthException();
}

// Writes the operation's diagnostic line and throws what the failure becomes under `rule`.
[[noreturn]] void convert(const FailureRule &rule, std::exception_ptr failure)
{
    const QString prefix = QString::fromUtf8(rule.prefix);
    try {
        // Rethrowing lets the handlers sort the failure by type. IdentityFailure is itself a
        // std::exception, so its handler must stay above the general one or the code would be
        // lost.
        std::rethrow_exception(failure);
    } catch (const IdentityFailure &e) {
        const QString text =
            e.error.detail.isEmpty() ? e.error.code : e.error.code + QStringLiteral(": ") + e.error.detail;
        // With FirebaseUser only the code is logged; otherwise the line also has the provider's
        // detail, as "code: detail".
        debugLog(prefix + (rule.identityCode == As::FirebaseUser ? e.error.code : text));
        throwAs(rule.identityCode, e.error.code, text);
    } catch (const AppException &e) {
        debugLog(prefix + e.toString());
        if (rule.appError == As::PassOn)
            throw;
        throwAs(rule.appError, QString(), e.toString());
    } catch (const std::exception &e) {
        debugLog(prefix + QString::fromUtf8(e.what()));
        throwAs(rule.other, QString(), QString::fromUtf8(e.what()));
    } catch (...) {
        debugLog(prefix + QStringLiteral("unknown error"));
        throwAs(rule.other, QString(), QStringLiteral("unknown error"));
    }
}

// The link operations call this before asking for tokens, so no browser flow starts when there is
// no user to link to.
void requireUser()
{
    if (!identity().currentUser())
        throw AuthException();
}

// Google's component is asked to keep nothing: offered tokens are dropped, none is ever found.
void _discardDesktopToken(const QString &) {}
std::optional<QString> _noDesktopToken()
{
    return std::nullopt;
}
void _noDesktopTokenToDelete() {}

} // namespace

AuthService &AuthService::instance()
{
    static AuthService service;
    return service;
}

// A source given here takes precedence over the browser component; an empty one leaves the browser
// flow in use.
AuthService::AuthService(TokenSource google, TokenSource apple)
    : _google(std::move(google))
    , _apple(std::move(apple))
{}

AuthService::AuthService(std::unique_ptr<DesktopOAuthFlow> google, std::unique_ptr<DesktopOAuthFlow> apple)
    : _desktopGoogle(std::move(google))
    , _appleSignIn(std::move(apple))
{}

AuthService::~AuthService() = default;

// Cancels both components because nothing records which one is waiting. Neither is created for
// this, and an injected TokenSource is not reached.
void AuthService::cancelBrowserSignIn()
{
    if (_desktopGoogle)
        _desktopGoogle->cancel();
    if (_appleSignIn)
        _appleSignIn->cancel();
}

// Gives nothing both when no provider is registered and when nobody is signed in; unlike
// `identity()` it does not throw.
std::optional<IdentityUser> AuthService::currentUser() const
{
    IdentityProvider *provider = Platform::identityProvider();
    return provider ? provider->currentUser() : std::nullopt;
}

QCoro::Task<QString> AuthService::getIdToken(bool forceRefresh)
{
    IdentityProvider *provider = Platform::identityProvider();
    if (provider == nullptr || !provider->currentUser())
        throw AuthException();
    const auto result = co_await provider->getIdToken(forceRefresh);
    if (!result.ok())
        throw NetworkException(QStringLiteral("getIdToken: ") + result.error->code);
    // An empty token counts as no token, so the backend client is not handed a blank one.
    if (!result.value || result.value->isEmpty())
        throw AuthException();
    co_return *result.value;
}

// With `justUsed` "google" and provider ids "password" and "google.com", the result is "google",
// "email": the repeated name is dropped and the rest follow the provider's order.
QStringList AuthService::currentProviders(const std::optional<QString> &justUsed) const
{
    const auto user = currentUser();
    if (!user)
        return {};
    QStringList names;
    auto add = [&names](const QString &name) {
        if (!names.contains(name))
            names << name;
    };
    // `justUsed` is added as it stands, so it must already be a short name; "google.com" would
    // appear beside "google".
    if (justUsed)
        add(*justUsed);
    for (const QString &id : user->providerIds) {
        if (id == QLatin1String("google.com"))
            add(QStringLiteral("google"));
        else if (id == QLatin1String("apple.com"))
            add(QStringLiteral("apple"));
        else if (id == QLatin1String("password"))
            add(QStringLiteral("email"));
    }
    if (names.isEmpty())
        return {QStringLiteral("anonymous")};
    return names;
}

// The co_return inside the try block ends the success path, so `convert` is reached only with a
// stored failure. The reload swallows its own errors and cannot turn a completed sign-in into a
// failed one.
QCoro::Task<UserCredential> AuthService::signInWithEmail(QString email, QString password)
{
    std::exception_ptr failure;
    try {
        UserCredential credential = unwrap(co_await identity().signInWithEmailAndPassword(email, password));
        co_await _reloadCurrentUser();
        co_return credential;
    } catch (...) {
        failure = std::current_exception();
    }
    convert(signInEmailRule, failure);
}

QCoro::Task<UserCredential> AuthService::registerWithEmail(QString email, QString password)
{
    std::exception_ptr failure;
    try {
        UserCredential credential =
            unwrap(co_await identity().createUserWithEmailAndPassword(email, password));
        // The account already exists at this point, so a failed mail is only logged; reporting it
        // would make a successful registration look failed.
        co_await _sendVerificationBestEffort();
        co_return credential;
    } catch (...) {
        failure = std::current_exception();
    }
    convert(registerRule, failure);
}

QCoro::Task<> AuthService::resendEmailVerification()
{
    std::exception_ptr failure;
    try {
        if (!currentUser())
            throw AuthException();
        unwrap(co_await identity().sendEmailVerification());
        co_return;
    } catch (const AuthException &) {
        // The user is checked again to tell two cases apart. Without one the AuthException goes
        // out as it is; with one it goes through resendRule and becomes a NetworkException. This
        // handler must precede the catch-all.
        if (!currentUser())
            throw; // no user: the re-login message, not a network one
        failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    convert(resendRule, failure);
}

QCoro::Task<bool> AuthService::reloadAndCheckEmailVerified()
{
    // No user means "not verified" rather than an error, and no request is made.
    if (!currentUser())
        co_return false;
    std::exception_ptr failure;
    try {
        unwrap(co_await identity().reload());
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        convert(reloadRule, failure);
    // Read after the reload, since the flag may have changed; if the user is gone by now the
    // answer is false.
    const auto user = currentUser();
    co_return user && user->emailVerified;
}

QCoro::Task<> AuthService::sendPasswordResetEmail(QString email)
{
    std::exception_ptr failure;
    try {
        unwrap(co_await identity().sendPasswordResetEmail(email));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    convert(resetRule, failure);
}

QCoro::Task<UserCredential> AuthService::signInAnonymously()
{
    std::exception_ptr failure;
    try {
        co_return unwrap(co_await identity().signInAnonymously());
    } catch (...) {
        failure = std::current_exception();
    }
    convert(anonymousRule, failure);
}

// The browser step comes first, and the provider sees only the finished credential. A cancelled
// flow arrives as NetworkException, while a refusal by the provider becomes an AuthException with
// its code in the log alone.
QCoro::Task<UserCredential> AuthService::signInWithGoogle()
{
    std::exception_ptr failure;
    try {
        const AuthCredential credential = co_await _googleCredential();
        UserCredential result = unwrap(co_await identity().signInWithCredential(credential));
        co_await _reloadCurrentUser();
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    convert(googleSignInRule, failure);
}

QCoro::Task<UserCredential> AuthService::linkWithGoogle()
{
    std::exception_ptr failure;
    try {
        requireUser();
        const AuthCredential credential = co_await _googleCredential();
        UserCredential result = unwrap(co_await identity().linkWithCredential(credential));
        co_await _reloadCurrentUser();
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    convert(googleLinkRule, failure);
}

// Differs from Google on cancellation: `_appleCredential` throws a runtime_error, which
// appleLinkRule's `other` column turns into an AuthException.
QCoro::Task<UserCredential> AuthService::linkWithApple()
{
    std::exception_ptr failure;
    try {
        requireUser();
        const AuthCredential credential = co_await _appleCredential();
        UserCredential result = unwrap(co_await identity().linkWithCredential(credential));
        co_await _reloadCurrentUser();
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    convert(appleLinkRule, failure);
}

QCoro::Task<UserCredential> AuthService::linkWithEmail(QString email, QString password)
{
    std::exception_ptr failure;
    try {
        requireUser();
        UserCredential result =
            unwrap(co_await identity().linkWithCredential(AuthCredential::emailPassword(email, password)));
        // The link is already made here, so both following steps only log their failures and the
        // credential is still returned.
        co_await _reloadCurrentUser();
        co_await _sendVerificationBestEffort();
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    convert(linkEmailRule, failure);
}

QCoro::Task<> AuthService::signOut()
{
    // Only an existing Google component is signed out; none is created for it. This runs before
    // the provider's sign-out, so it happens even if that one fails.
    if (_desktopGoogle) {
        try {
            _desktopGoogle->signOut();
        } catch (...) {
            // Signing the component out can only drop what it holds; nothing to report.
        }
    }
    std::exception_ptr failure;
    try {
        unwrap(co_await identity().signOut());
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    convert(signOutRule, failure);
}

// Refreshes the provider's user after a sign-in or link. Errors stop here, so callers can await it
// without risking their result.
QCoro::Task<> AuthService::_reloadCurrentUser()
{
    if (!currentUser())
        co_return;
    try {
        unwrap(co_await identity().reload());
    } catch (...) {
        debugLog(QStringLiteral("[AuthService] currentUser reload失敗: ")
                 + errorText(std::current_exception()));
    }
}

QCoro::Task<> AuthService::_sendVerificationBestEffort()
{
    try {
        unwrap(co_await identity().sendEmailVerification());
    } catch (...) {
        debugLog(QStringLiteral("[AuthService] 確認メール送信失敗（登録/リンク自体は成功）: ")
                 + errorText(std::current_exception()));
    }
}

QCoro::Task<AuthCredential> AuthService::_googleCredential()
{
    co_return co_await _desktopGoogleCredential();
}

// The component is kept in the member so that `cancelBrowserSignIn` and `signOut` can find it
// later. The reference stays valid as long as the service does not replace or destroy it.
DesktopOAuthFlow &AuthService::_ensureDesktopGoogleSignIn()
{
    if (!_desktopGoogle)
        _desktopGoogle =
            makeDesktopGoogleSignIn({_discardDesktopToken, _noDesktopToken, _noDesktopTokenToDelete});
    return *_desktopGoogle;
}

DesktopOAuthFlow &AuthService::_ensureAppleSignIn()
{
    if (!_appleSignIn)
        _appleSignIn = makeAppleSignIn({_discardDesktopToken, _noDesktopToken, _noDesktopTokenToDelete});
    return *_appleSignIn;
}

QCoro::Task<AuthCredential> AuthService::_desktopGoogleCredential()
{
    // (GCC 12 miscompiles co_await inside a conditional expression: keep these as statements.)
    std::optional<OAuthTokens> tokens;
    if (_google)
        tokens = co_await _google();
    else
        tokens = co_await _ensureDesktopGoogleSignIn().signInOnline();
    if (!tokens)
        throw NetworkException(QStringLiteral("sign-in cancelled"));
    // An ID token is required for the credential, but the access token is passed on unchecked.
    if (tokens->idToken.isEmpty()) {
        debugLog(QStringLiteral("[AuthService] Windows Googleログイン: id_tokenが返りませんでした"
                                "（OAuthクライアントのスコープにopenidが含まれているか確認）"));
        throw AuthException();
    }
    co_return AuthCredential::google(tokens->idToken, tokens->accessToken);
}

QCoro::Task<AuthCredential> AuthService::_appleCredential()
{
    std::optional<OAuthTokens> tokens;
    if (_apple)
        tokens = co_await _apple();
    else
        tokens = co_await _ensureAppleSignIn().signInOnline();
    // A refused or unfinished Apple flow is the component's own failure, not a network one.
    if (!tokens)
        throw std::runtime_error("apple sign-in cancelled");
    // Apple's credential is built from both values, so either one being empty ends the flow.
    if (tokens->idToken.isEmpty() || tokens->authorizationCode.isEmpty())
        throw std::runtime_error("apple sign-in returned no identity token or authorization code");
    co_return AuthCredential::apple(tokens->idToken, tokens->authorizationCode);
}

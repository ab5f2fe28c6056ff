#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtPlugin>
#include <functional>
#include <optional>

// The identity service as the application sees it. The host implements it; everything that
// crosses between host and application here is a plain value, and failures are values too
// (never exceptions), so nothing depends on how the two binaries share type information.

// The options the default app is created from.
struct FirebaseOptions
{
    QString apiKey;
    QString appId;
    QString messagingSenderId;
    QString projectId;
};

// What the application can read of the signed-in user. Holds no token.
struct IdentityUser
{
    QString uid;
    QString email;
    bool emailVerified = false;
    bool isAnonymous = false;
    QStringList providerIds; // "password", "google.com", "apple.com", ...

    friend bool operator==(const IdentityUser &, const IdentityUser &) = default;
};

// A credential for signing in or linking: e-mail and password, or a federated provider's tokens.
struct AuthCredential
{
    QString providerId;   // "password", "google.com", "apple.com"
    QString signInMethod; // "password", "google.com", "oauth"
    QString email;
    QString password;
    QString idToken;
    QString accessToken;

    static AuthCredential emailPassword(QString email, QString password)
    {
        return {QStringLiteral("password"),
                QStringLiteral("password"),
                std::move(email),
                std::move(password),
                {},
                {}};
    }
    static AuthCredential google(QString idToken, QString accessToken)
    {
        return {QStringLiteral("google.com"), QStringLiteral("google.com"), {}, {},
                std::move(idToken),           std::move(accessToken)};
    }
    // Apple: the authorization code goes in as the access token, the identity token as the ID token.
    static AuthCredential apple(QString identityToken, QString authorizationCode)
    {
        return {QStringLiteral("apple.com"), QStringLiteral("oauth"),     {}, {},
                std::move(identityToken),    std::move(authorizationCode)};
    }
};

// A failure of the identity service: a lower-case hyphenated code ("wrong-password",
// "network-request-failed", ...) and a detail for diagnostic lines, which never holds a secret.
struct IdentityError
{
    QString code;
    QString detail;
};

// The outcome of one operation: a value or an error.
template<class T> struct IdentityResult
{
    std::optional<T> value;
    std::optional<IdentityError> error;

    bool ok() const { return !error.has_value(); }
    static IdentityResult success(T v) { return {std::move(v), std::nullopt}; }
    static IdentityResult failure(IdentityError e) { return {std::nullopt, std::move(e)}; }
};

struct IdentityDone
{};

// The result of a sign-in, sign-up or link: the user as it now is.
struct UserCredential
{
    IdentityUser user;
    QString providerId;
    bool isNewUser = false;
};

// Firebase core: the default app, created once at start-up before any identity call.
class FirebaseCore
{
public:
    virtual ~FirebaseCore() = default;
    // Creates the default app and restores a user signed in during an earlier run. Calling it
    // again is harmless and keeps the first options.
    virtual QCoro::Task<IdentityResult<IdentityDone>> initializeApp(FirebaseOptions options) = 0;
    virtual bool isInitialized() const = 0;
};

// Firebase Authentication of the default app. Every operation before initialisation fails
// with the code "no-app". All operations act on the current user where they need one and fail
// with "no-current-user" when there is none.
class IdentityProvider
{
public:
    virtual ~IdentityProvider() = default;

    virtual std::optional<IdentityUser> currentUser() const = 0;
    // Calls `listener` with the user (or none) at every sign-in and sign-out, until `context`
    // is destroyed; once initialised, a new listener first hears the present state (queued).
    // Returns false when it could not be registered.
    virtual bool addAuthStateListener(QObject *context,
                                      std::function<void(const std::optional<IdentityUser> &)> listener) = 0;

    virtual QCoro::Task<IdentityResult<UserCredential>> signInWithEmailAndPassword(QString email,
                                                                                   QString password) = 0;
    virtual QCoro::Task<IdentityResult<UserCredential>> createUserWithEmailAndPassword(QString email,
                                                                                       QString password) = 0;
    virtual QCoro::Task<IdentityResult<UserCredential>> signInWithCredential(AuthCredential credential) = 0;
    virtual QCoro::Task<IdentityResult<UserCredential>> signInAnonymously() = 0;
    virtual QCoro::Task<IdentityResult<IdentityDone>> sendPasswordResetEmail(QString email) = 0;
    virtual QCoro::Task<IdentityResult<IdentityDone>> signOut() = 0;

    // The current user's ID token; refreshed when expired, or always when `forceRefresh`.
    virtual QCoro::Task<IdentityResult<QString>> getIdToken(bool forceRefresh) = 0;
    // Links a further provider to the current user. Linking a provider the user already has
    // fails with "provider-already-linked".
    virtual QCoro::Task<IdentityResult<UserCredential>> linkWithCredential(AuthCredential credential) = 0;
    virtual QCoro::Task<IdentityResult<IdentityDone>> sendEmailVerification() = 0;
    // Fetches the current user's record again (verified flag, providers).
    virtual QCoro::Task<IdentityResult<IdentityDone>> reload() = 0;
};

#define VellixFirebaseCore_iid "app.vellix.FirebaseCore/1"
#define VellixIdentityProvider_iid "app.vellix.IdentityProvider/1"
Q_DECLARE_INTERFACE(FirebaseCore, VellixFirebaseCore_iid)
Q_DECLARE_INTERFACE(IdentityProvider, VellixIdentityProvider_iid)

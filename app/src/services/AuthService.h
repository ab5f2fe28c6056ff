#pragma once

#include "platform/IdentityProvider.h"
#include "services/oauth/DesktopOAuthFlow.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// The only code that talks to the identity service and to the two browser sign-in components.
// Every failure leaves here as one of the AppException kinds, with a diagnostic line first.
class AuthService
{
public:
    // Where Google and Apple tokens come from; by default the desktop browser flows.
    using TokenSource = std::function<QCoro::Task<std::optional<OAuthTokens>>()>;

    static AuthService &instance();

    explicit AuthService(TokenSource google = {}, TokenSource apple = {});
    // With the browser components given (tests point them at a local stand-in).
    AuthService(std::unique_ptr<DesktopOAuthFlow> google, std::unique_ptr<DesktopOAuthFlow> apple);
    ~AuthService();

    // The signed-in user's ID token for the backend. No signed-in user, or no token: throws
    // AuthException; the identity service failing to produce one: NetworkException.
    QCoro::Task<QString> getIdToken(bool forceRefresh = false);

    // Short names of the current user's sign-in methods: `justUsed` first, then "google",
    // "apple", "email" from the provider list; "anonymous" alone when there is none of them;
    // empty without a user.
    QStringList currentProviders(const std::optional<QString> &justUsed = std::nullopt) const;

    QCoro::Task<UserCredential> signInWithEmail(QString email, QString password);
    QCoro::Task<UserCredential> registerWithEmail(QString email, QString password);
    QCoro::Task<> resendEmailVerification();
    QCoro::Task<bool> reloadAndCheckEmailVerified();
    QCoro::Task<> sendPasswordResetEmail(QString email);
    QCoro::Task<UserCredential> signInAnonymously();
    QCoro::Task<UserCredential> signInWithGoogle();
    QCoro::Task<UserCredential> linkWithGoogle();
    QCoro::Task<UserCredential> linkWithApple();
    QCoro::Task<UserCredential> linkWithEmail(QString email, QString password);
    QCoro::Task<> signOut();
    // Ends a Google or Apple browser sign-in that is waiting, at once: its loopback port
    // closes and the operation fails as an unfinished flow does. Nothing when none waits.
    void cancelBrowserSignIn();

    // The identity service's current user, if any.
    std::optional<IdentityUser> currentUser() const;

private:
    QCoro::Task<> _reloadCurrentUser();
    QCoro::Task<> _sendVerificationBestEffort();
    QCoro::Task<AuthCredential> _googleCredential();
    QCoro::Task<AuthCredential> _desktopGoogleCredential();
    QCoro::Task<AuthCredential> _appleCredential();
    DesktopOAuthFlow &_ensureDesktopGoogleSignIn();
    DesktopOAuthFlow &_ensureAppleSignIn();

    TokenSource _google;
    TokenSource _apple;
    // Created on first use and kept for the run; it never stores a token.
    std::unique_ptr<DesktopOAuthFlow> _desktopGoogle;
    std::unique_ptr<DesktopOAuthFlow> _appleSignIn;
};

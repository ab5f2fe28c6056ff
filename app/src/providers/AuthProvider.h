#pragma once

#include "models/Account.h"
#include "platform/IdentityProvider.h"
#include "utils/QmlSingleton.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class ApiService;
class AuthService;

// Who is signed in and what the backend knows of them. Follows the identity service's sign-in
// state, keeps the backend in step after every sign-in or link, and passes every failure on to
// the calling screen unchanged.
class AuthProvider
    : public QObject
    , public QmlSingleton<AuthProvider>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
    Q_PROPERTY(QString uid READ uid NOTIFY changed)
    Q_PROPERTY(QString email READ email NOTIFY changed)
    Q_PROPERTY(bool isAnonymousUser READ isAnonymousUser NOTIFY changed)
    Q_PROPERTY(bool hasAccount READ hasAccount NOTIFY changed)
    Q_PROPERTY(Account account READ accountForQml NOTIFY changed)
    Q_PROPERTY(qint64 accountId READ accountId NOTIFY changed)
    Q_PROPERTY(bool needsEmailVerification READ needsEmailVerification NOTIFY changed)

public:
    // Without arguments it uses the process's AuthService and ApiService.
    explicit AuthProvider(AuthService *auth = nullptr, ApiService *api = nullptr, QObject *parent = nullptr);

    const std::optional<IdentityUser> &user() const { return _user; }
    const std::optional<Account> &account() const { return _account; }
    qint64 accountId() const { return _accountId; }

    bool signedIn() const { return _user.has_value(); }
    QString uid() const { return _user ? _user->uid : QString(); }
    QString email() const { return _user ? _user->email : QString(); }
    bool isAnonymousUser() const { return _user && _user->isAnonymous; }
    bool hasAccount() const { return _account.has_value(); }
    // A user with an e-mail sign-in method whose address is not verified yet.
    bool needsEmailVerification() const;

    QCoro::Task<> syncAccount(std::optional<QString> justUsedProvider = std::nullopt);
    QCoro::Task<> refreshAccount();

    QCoro::Task<> signInWithEmail(QString email, QString password);
    QCoro::Task<> registerWithEmail(QString email, QString password);
    QCoro::Task<> signInWithGoogle();
    QCoro::Task<> signInAnonymously();
    QCoro::Task<> linkGoogle();
    QCoro::Task<> linkApple();
    QCoro::Task<> linkEmail(QString email, QString password);
    QCoro::Task<bool> checkEmailVerified();
    QCoro::Task<> resendEmailVerification();
    QCoro::Task<> sendPasswordResetEmail(QString email);
    QCoro::Task<> signOut();
    // Ends a waiting Google or Apple browser flow at once (the sign-in or link then fails).
    void cancelBrowserSignIn();

    QCoro::Task<> linkMinecraft(QString otpCode, QString accountType);
    QCoro::Task<> unlinkMinecraft(QString accountType);
    QCoro::Task<QString> startDiscordLink();
    QCoro::Task<> unlinkDiscord();

signals:
    // Every change of the state, and the start and end of each busy operation.
    void changed();

private:
    using SignInAction = std::function<QCoro::Task<UserCredential>()>;
    QCoro::Task<> _signIn(SignInAction action, std::optional<QString> shortName);
    QCoro::Task<> _link(SignInAction action, QString shortName);
    // Every change of `user` goes through here, so that a change of who is signed in starts a
    // new sign-in generation.
    void setUser(std::optional<IdentityUser> user);
    void setUserFromService();
    Account accountForQml() const { return _account.value_or(Account()); }

    AuthService *_auth;
    ApiService *_api;
    std::optional<IdentityUser> _user;
    std::optional<Account> _account;
    qint64 _accountId = 0;
    // Advanced at every sign-out and every change of the signed-in user: a backend answer
    // requested under an older value belongs to someone else and is dropped.
    quint64 _signInGeneration = 0;
};

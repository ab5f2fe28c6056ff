/*
 * Answers identity calls from a few public fields, so a test steers it by plain assignment.
 * signedIn decides whether currentUser() yields the fixed user, while token and tokenError decide
 * what getIdToken() returns. The sign-in, account creation, linking, mail and reload calls fail
 * with the one error built by refused(), and signOut() is the only call that changes the signed-in
 * state.
 */
#pragma once

#include "platform/IdentityProvider.h"

#include <QObject>

// An identity provider with a fixed user and token, for tests that only need a signed-in user.
class FakeIdentityProvider
    : public QObject
    , public IdentityProvider
{
    Q_OBJECT
    Q_INTERFACES(IdentityProvider)

public:
    bool signedIn = true;
    QString token = QStringLiteral("tok-7f3a9c-secret");
    // While set, it wins over token on every getIdToken() call; no call resets it, so a test has
    // to clear it to get tokens again.
    std::optional<IdentityError> tokenError;
    int tokenCalls = 0;

    std::optional<IdentityUser> currentUser() const override
    {
        if (!signedIn)
            return std::nullopt;
        return IdentityUser{QStringLiteral("uid-1"),
                            QStringLiteral("a@example.com"),
                            true,
                            false,
                            {QStringLiteral("password")}};
    }
    bool addAuthStateListener(QObject *, std::function<void(const std::optional<IdentityUser> &)>) override
    {
        // The listener is dropped, so a change of signedIn is not announced; code has to ask
        // currentUser() again to notice it.
        return false;
    }

    QCoro::Task<IdentityResult<UserCredential>> signInWithEmailAndPassword(QString, QString) override
    {
        co_return refused<UserCredential>();
    }
    QCoro::Task<IdentityResult<UserCredential>> createUserWithEmailAndPassword(QString, QString) override
    {
        co_return refused<UserCredential>();
    }
    QCoro::Task<IdentityResult<UserCredential>> signInWithCredential(AuthCredential) override
    {
        co_return refused<UserCredential>();
    }
    QCoro::Task<IdentityResult<UserCredential>> signInAnonymously() override
    {
        co_return refused<UserCredential>();
    }
    QCoro::Task<IdentityResult<IdentityDone>> sendPasswordResetEmail(QString) override
    {
        co_return refused<IdentityDone>();
    }
    QCoro::Task<IdentityResult<IdentityDone>> signOut() override
    {
        // getIdToken() does not look at this flag and still hands out the token after sign-out.
        signedIn = false;
        co_return IdentityResult<IdentityDone>::success({});
    }
    QCoro::Task<IdentityResult<QString>> getIdToken(bool) override
    {
        // Counted before the error check, so failed calls are included.
        ++tokenCalls;
        if (tokenError)
            co_return IdentityResult<QString>::failure(*tokenError);
        co_return IdentityResult<QString>::success(token);
    }
    QCoro::Task<IdentityResult<UserCredential>> linkWithCredential(AuthCredential) override
    {
        co_return refused<UserCredential>();
    }
    QCoro::Task<IdentityResult<IdentityDone>> sendEmailVerification() override
    {
        co_return refused<IdentityDone>();
    }
    QCoro::Task<IdentityResult<IdentityDone>> reload() override { co_return refused<IdentityDone>(); }

private:
    template<class T> static IdentityResult<T> refused()
    {
        return IdentityResult<T>::failure({QStringLiteral("operation-not-allowed"), QStringLiteral("fake")});
    }
};

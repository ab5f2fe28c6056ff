/*
 * Answers identity calls from a hash of accounts and one current user, without any coroutine
 * suspending on outside work. Sign-ins, account creation and sign-out go through setCurrent, which
 * stores the user and runs the listeners before the result is returned. linkWithCredential and
 * reload edit the current user in place instead, so listeners hear nothing and the entry in
 * byEmail keeps its old data.
 */
#pragma once

#include "platform/IdentityProvider.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <vector>

// An identity service kept in memory: accounts by e-mail, one current user, listeners told of
// every sign-in and sign-out. Failures can be switched on per operation.
class MemoryIdentityProvider
    : public QObject
    , public IdentityProvider
{
    Q_OBJECT
    Q_INTERFACES(IdentityProvider)

public:
    // Signing in copies `user` into `current`; later changes to that copy do not come back here.
    struct Account
    {
        IdentityUser user;
        QString password;
    };

    QHash<QString, Account> byEmail;
    std::optional<IdentityUser> current;
    bool failVerificationMail = false;
    // While set, reload fails with this code and leaves the user untouched, though the call still
    // counts in `reloads`.
    std::optional<QString> failReload; // code
    std::optional<QString> failSignInWithCredential;
    std::optional<QString> failEmailSignIn; // code
    // Plays the user who has followed the mailed link: a reload that succeeds then marks the
    // current user's address as verified.
    bool verifyOnReload = false;
    int reloads = 0;
    int verificationMails = 0;

    // The uid comes from the part before the @, so a local part of "steve" gives "uid-steve"
    // whatever the domain is. Adding an e-mail that is already known replaces its account.
    void addUser(const QString &email, const QString &password, bool verified,
                 QStringList providers = {"password"})
    {
        byEmail.insert(
            email, {{QStringLiteral("uid-") + email.section('@', 0, 0), email, verified, false, providers},
                    password});
    }

    std::optional<IdentityUser> currentUser() const override { return current; }
    // The listener is not called on registration; it first runs at the next setCurrent.
    bool addAuthStateListener(QObject *context,
                              std::function<void(const std::optional<IdentityUser> &)> listener) override
    {
        _listeners.push_back({context, std::move(listener)});
        return true;
    }

    QCoro::Task<IdentityResult<UserCredential>> signInWithEmailAndPassword(QString email,
                                                                           QString password) override
    {
        // The scripted failure comes before the account checks, so it applies even to a correct
        // password. None of the failing paths touches `current`.
        if (failEmailSignIn)
            co_return IdentityResult<UserCredential>::failure({*failEmailSignIn, {}});
        if (!byEmail.contains(email))
            co_return IdentityResult<UserCredential>::failure({QStringLiteral("user-not-found"), {}});
        if (byEmail[email].password != password)
            co_return IdentityResult<UserCredential>::failure({QStringLiteral("wrong-password"), {}});
        setCurrent(byEmail[email].user);
        co_return IdentityResult<UserCredential>::success({*current, QStringLiteral("password"), false});
    }
    QCoro::Task<IdentityResult<UserCredential>> createUserWithEmailAndPassword(QString email,
                                                                               QString password) override
    {
        if (byEmail.contains(email))
            co_return IdentityResult<UserCredential>::failure({QStringLiteral("email-already-in-use"), {}});
        // A new account starts unverified, with "password" as its only provider.
        addUser(email, password, false);
        setCurrent(byEmail[email].user);
        co_return IdentityResult<UserCredential>::success({*current, QStringLiteral("password"), true});
    }
    QCoro::Task<IdentityResult<UserCredential>> signInWithCredential(AuthCredential credential) override
    {
        if (failSignInWithCredential)
            co_return IdentityResult<UserCredential>::failure(
                {*failSignInWithCredential, QStringLiteral("refused")});
        // The same fixed user for whatever credential is given; only providerId is taken from it.
        // The user is not entered in byEmail, so a password sign-in does not find it there.
        setCurrent(IdentityUser{QStringLiteral("uid-google"),
                                QStringLiteral("g@example.com"),
                                true,
                                false,
                                {credential.providerId}});
        co_return IdentityResult<UserCredential>::success({*current, credential.providerId, false});
    }
    QCoro::Task<IdentityResult<UserCredential>> signInAnonymously() override
    {
        setCurrent(IdentityUser{QStringLiteral("uid-anon"), {}, false, true, {}});
        co_return IdentityResult<UserCredential>::success({*current, {}, true});
    }
    QCoro::Task<IdentityResult<IdentityDone>> sendPasswordResetEmail(QString email) override
    {
        if (!byEmail.contains(email))
            co_return IdentityResult<IdentityDone>::failure({QStringLiteral("user-not-found"), {}});
        co_return IdentityResult<IdentityDone>::success({});
    }
    QCoro::Task<IdentityResult<IdentityDone>> signOut() override
    {
        // Succeeds with nobody signed in as well, and the listeners are told even then.
        setCurrent(std::nullopt);
        co_return IdentityResult<IdentityDone>::success({});
    }
    QCoro::Task<IdentityResult<QString>> getIdToken(bool) override
    {
        if (!current)
            co_return IdentityResult<QString>::failure({QStringLiteral("no-current-user"), {}});
        co_return IdentityResult<QString>::success(QStringLiteral("id-token-5ecret"));
    }
    QCoro::Task<IdentityResult<UserCredential>> linkWithCredential(AuthCredential credential) override
    {
        if (!current)
            co_return IdentityResult<UserCredential>::failure({QStringLiteral("no-current-user"), {}});
        if (current->providerIds.contains(credential.providerId))
            co_return IdentityResult<UserCredential>::failure(
                {QStringLiteral("provider-already-linked"), {}});
        // The uid stays, as when a guest account is upgraded: "uid-anon" linked to a password
        // credential keeps its uid, gains the provider "password" and the credential's e-mail, and
        // stops being anonymous. No account is added to byEmail.
        current->providerIds << credential.providerId;
        current->isAnonymous = false;
        if (credential.providerId == QLatin1String("password"))
            current->email = credential.email;
        co_return IdentityResult<UserCredential>::success({*current, credential.providerId, false});
    }
    QCoro::Task<IdentityResult<IdentityDone>> sendEmailVerification() override
    {
        if (failVerificationMail)
            co_return IdentityResult<IdentityDone>::failure({QStringLiteral("too-many-requests"), {}});
        // Counts only mails that went out; a refused one has returned above.
        ++verificationMails;
        co_return IdentityResult<IdentityDone>::success({});
    }
    QCoro::Task<IdentityResult<IdentityDone>> reload() override
    {
        ++reloads;
        if (failReload)
            co_return IdentityResult<IdentityDone>::failure({*failReload, {}});
        if (current && verifyOnReload)
            current->emailVerified = true;
        co_return IdentityResult<IdentityDone>::success({});
    }

    // `current` is replaced first, so a listener that asks currentUser sees the new state.
    // Listeners run synchronously in the order they were added, and must not add another one from
    // inside the call, because push_back may move the vector being walked.
    void setCurrent(std::optional<IdentityUser> user)
    {
        current = std::move(user);
        for (auto &l : _listeners)
            if (l.context)
                l.listener(current);
    }

private:
    // The QPointer turns null when the context object is destroyed, and setCurrent then skips the
    // entry. This keeps a listener from running on behalf of a dead object; the entry itself stays
    // in the vector.
    struct Listener
    {
        QPointer<QObject> context;
        std::function<void(const std::optional<IdentityUser> &)> listener;
    };
    std::vector<Listener> _listeners;
};

// The identity client against the Firebase Auth Emulator of the local stack.
#include "../../unit/transport/TaskRunner.h"
#include "../support/StackPorts.h"
#include "MemorySecureStore.h"
#include "TestSupport.h"

#include "identity/FirebaseAuthClient.h"
#include "platform/Platform.h"
#include "services/ApiExceptions.h"
#include "services/AuthService.h"

#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <optional>

namespace {

// A function and not a constant, so the port is read when a test needs it and not during static
// initialisation.
QString authBase()
{
    return QStringLiteral("http://127.0.0.1:%1").arg(E2e::authPort());
}

// Used in three places that must agree: the client's initialisation, the key of its entry in the
// store and the path of the emulator's list of codes.
const QString projectId = QStringLiteral("demo-vellix");

// The emulator keeps accounts from one test to the next, so a fixed address would be taken the
// second time. The tag "signup" gives "signup-", 12 random hex digits and the domain; the tag only
// helps in telling accounts apart.
QString uniqueEmail(const QString &tag)
{
    return tag + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::Id128).left(12)
           + QStringLiteral("@example.com");
}

// The sub claim stands for the Google account: two tokens with the same sub mean the same account,
// whatever else differs.
QString fakeGoogleIdToken(const QString &sub, const QString &email)
{
    // The emulator takes plain JSON claims in place of a signed token.
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("sub"), sub},
                                                       {QStringLiteral("email"), email},
                                                       {QStringLiteral("email_verified"), true}})
                                 .toJson(QJsonDocument::Compact));
}

} // namespace

// Each test starts with an empty store, and its clients all share it, so a further client plays
// the application after a restart. Results come in two layers: runTask gives the value of the
// finished call, and that value holds either the client's result or its error with a code. Tokens
// and passwords are collected along the way, and cleanup searches the log of every test for them.
class TestIdentity : public QObject
{
    Q_OBJECT

private:
    // Shared by all clients of one test; it must outlive them.
    MemorySecureStore *_store = nullptr;
    // Owns the clients; cleanup deletes them.
    QList<FirebaseAuthClient *> _clients;
    QStringList _secrets; // tokens and passwords seen; none may reach a log line
    QNetworkAccessManager _net;
    std::optional<TestSupport::LogCapture> _log; // from init() to cleanup()
    std::optional<QTemporaryDir> _prefs;         // the client's own marks, per test

    // Returns a client that is already initialised. A failure only gives a warning, because the
    // QVERIFY macros cannot be used in a function that returns a value; the test's first check on
    // the client then fails.
    FirebaseAuthClient *newClient()
    {
        auto *client = new FirebaseAuthClient(
            _store, QUrl(authBase() + QStringLiteral("/identitytoolkit.googleapis.com")),
            QUrl(authBase() + QStringLiteral("/securetoken.googleapis.com")));
        _clients << client;
        const auto init = runTask(client->initializeApp(
            {QStringLiteral("demo-api-key"), QStringLiteral("1:0:web:0"), QStringLiteral("0"), projectId}));
        if (!init.value || !init.value->ok())
            qWarning("initializeApp failed");
        return client;
    }

    // Gives the client's present token, or with force a new one, and an empty string on failure.
    // Going through here also puts the token on the list that cleanup looks for in the log.
    QString token(FirebaseAuthClient *client, bool force = false)
    {
        const auto r = runTask(client->getIdToken(force));
        if (!r.value || !r.value->ok())
            return {};
        _secrets << *r.value->value;
        return *r.value->value;
    }

    // Reads the client's entry straight from the store. Without an entry there is nothing to
    // parse, and the result is an empty string, not an error.
    QString storedRefreshToken() const
    {
        const QString raw = _store->secrets.value(FirebaseAuthClient::storeKey(projectId));
        return QJsonDocument::fromJson(raw.toUtf8())
            .object()
            .value(QStringLiteral("refresh_token"))
            .toString();
    }

    // The emulator's out-of-band codes for an address and a kind of mail.
    QStringList oobCodes(const QString &email, const QString &requestType)
    {
        // The emulator lists the codes of the whole project, those of other tests included, hence
        // the filter on address and kind below. No answer within ten seconds gives an empty list.
        QNetworkRequest request(QUrl(authBase() + QStringLiteral("/emulator/v1/projects/") + projectId
                                     + QStringLiteral("/oobCodes")));
        QNetworkReply *reply = _net.get(request);
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000))
            return {};
        const QJsonArray all =
            QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("oobCodes")).toArray();
        reply->deleteLater();
        QStringList out;
        for (const QJsonValue &v : all) {
            const QJsonObject o = v.toObject();
            // The service keeps addresses in lower case, so the one searched for is lowered before
            // the comparison.
            if (o.value(QStringLiteral("email")).toString() == email.toLower()
                && o.value(QStringLiteral("requestType")).toString() == requestType)
                out << o.value(QStringLiteral("oobCode")).toString();
        }
        return out;
    }

    // Does what opening the link in the mail would do. It goes past the client, which therefore
    // does not notice the change until it reloads the user.
    bool applyOobCode(const QString &code)
    {
        QNetworkRequest request(
            QUrl(authBase()
                 + QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:update?key=demo-api-key")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        QNetworkReply *reply =
            _net.post(request, QJsonDocument(QJsonObject{{QStringLiteral("oobCode"), code}}).toJson());
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000))
            return false;
        // Only schedules the deletion for the event loop, so the status can still be read in the
        // next line.
        reply->deleteLater();
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
    }

    UserCredential signUp(FirebaseAuthClient *client, const QString &email, const QString &password)
    {
        // Noted before the call, so the log is searched for the password even if the sign-up
        // fails.
        _secrets << password;
        const auto r = runTask(client->createUserWithEmailAndPassword(email, password));
        if (!r.value || !r.value->ok()) {
            qWarning() << "sign-up failed" << (r.value && r.value->error ? r.value->error->code : QString());
            // The caller gets an empty credential and notices the failure by its empty uid.
            return {};
        }
        return *r.value->value;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(E2e::authPort() > 0, "no stack.env: run through ctest with the stack fixture");
    }
    void init()
    {
        // The capture starts first, so that nothing logged during the rest of the setup is missed.
        _log.emplace();
        // Replaces the directory of the previous test, which is removed at this point; cleanup
        // leaves it alone.
        _prefs.emplace();
        TestSupport::isolatePreferences(*_prefs);
        _store = new MemorySecureStore;
    }

    void cleanup()
    {
        // The log check comes before the teardown, while the store still holds the refresh token
        // that is added to the list.
        const QStringList lines = _log->lines();
        _secrets << storedRefreshToken();
        // Every string contains the empty string, so one empty entry, such as a missing refresh
        // token, would make every log line look like a leak.
        _secrets.removeAll(QString());
        for (const QString &line : lines)
            for (const QString &secret : _secrets)
                QVERIFY2(!line.contains(secret),
                         qPrintable(QStringLiteral("secret in log line: ") + line.left(60)));
        _secrets.clear();
        // A test that stops at a failed check never reaches its own reset, and its registry was a
        // local variable; no pointer to it may remain for the next test.
        Platform::setRegistry(nullptr);
        // The clients go before the store, since they hold a pointer to it.
        qDeleteAll(_clients);
        _clients.clear();
        delete _store;
        _log.reset();
    }

    void beforeInitialisation()
    {
        // Built by hand, because newClient would initialise it.
        FirebaseAuthClient client(_store, QUrl(authBase()), QUrl(authBase()));
        const auto r = runTask(client.signInAnonymously());
        // The refusal arrives as an error code inside the result and not as an exception.
        QCOMPARE(r.value->error->code, QStringLiteral("no-app"));
        QVERIFY(!client.currentUser());
    }

    void signUpAndSignIn()
    {
        FirebaseAuthClient *client = newClient();
        int events = 0;
        std::optional<IdentityUser> lastEvent;
        QObject listener;
        QVERIFY(client->addAuthStateListener(&listener, [&](const std::optional<IdentityUser> &u) {
            ++events;
            lastEvent = u;
        }));
        // Adding a listener brings one event by itself. It may arrive a little later, hence the
        // polling; the counts further down are compared at once, because the event must be out by
        // the time the call has finished.
        QTRY_COMPARE(events, 1); // the present state, nobody
        QVERIFY(!lastEvent);

        const QString email = uniqueEmail(QStringLiteral("signup"));
        // "pw-" and 10 random hex digits: long enough to be accepted, and not a text that turns up
        // in a log line by chance.
        const QString password =
            QStringLiteral("pw-%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(10));
        const UserCredential created = signUp(client, email, password);
        QVERIFY(!created.user.uid.isEmpty());
        QVERIFY(created.isNewUser);
        QCOMPARE(created.user.email, email.toLower());
        QCOMPARE(created.user.providerIds, QStringList{QStringLiteral("password")});
        QVERIFY(!created.user.isAnonymous);
        QVERIFY(!created.user.emailVerified);
        QCOMPARE(client->currentUser()->uid, created.user.uid);
        // The count goes from 1 to 2: a sign-up is reported once, not once for each step inside
        // it.
        QCOMPARE(events, 2);
        QCOMPARE(lastEvent->uid, created.user.uid);
        QVERIFY(!storedRefreshToken().isEmpty());

        QVERIFY(runTask(client->signOut()).value->ok());
        QVERIFY(!client->currentUser());
        QCOMPARE(events, 3);
        QVERIFY(!lastEvent);
        // Signing out must also remove the stored entry, or the next start would bring the user
        // back.
        QVERIFY(_store->secrets.isEmpty());
        QCOMPARE(runTask(client->getIdToken(false)).value->error->code, QStringLiteral("no-current-user"));

        const auto signedIn = runTask(client->signInWithEmailAndPassword(email, password));
        QVERIFY(signedIn.value->ok());
        // The same uid as at sign-up: the account was found again and not created anew.
        QCOMPARE(signedIn.value->value->user.uid, created.user.uid);
        // The present state, the sign-up, the sign-out and this sign-in.
        QCOMPARE(events, 4);
        QVERIFY(!token(client).isEmpty());
    }

    void failureCodes_data()
    {
        // The values of each row follow in the order of these columns, and failureCodes fetches
        // them by the same names.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("email"); // "existing" = the address registered in the test
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("code");
        QTest::newRow("wrong password") << "signIn"
                                        << "existing"
                                        << "not-the-password"
                                        << "wrong-password";
        QTest::newRow("unknown user") << "signIn"
                                      << "nobody-here@example.com"
                                      << "whatever1"
                                      << "user-not-found";
        QTest::newRow("address taken") << "signUp"
                                       << "existing"
                                       << "another-pw-1"
                                       << "email-already-in-use";
        // The address "fresh" is replaced by an unused one in the test, so the two-character
        // password is the only reason for the refusal.
        QTest::newRow("weak password") << "signUp"
                                       << "fresh"
                                       << "12"
                                       << "weak-password";
        QTest::newRow("malformed address") << "signUp"
                                           << "not-an-address"
                                           << "secret-pw-1"
                                           << "invalid-email";
        // A reset needs no password; cleanup drops the empty string from its list.
        QTest::newRow("reset for unknown address") << "reset"
                                                   << "nobody-here@example.com"
                                                   << ""
                                                   << "user-not-found";
    }

    void failureCodes()
    {
        QFETCH(QString, operation);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, code);
        FirebaseAuthClient *client = newClient();
        // Every row runs between its own init and cleanup, so each registers an account of its
        // own, even if it does not use it.
        const QString existing = uniqueEmail(QStringLiteral("codes"));
        QVERIFY(!signUp(client, existing, QStringLiteral("right-password-1")).user.uid.isEmpty());
        // Signed out again, so that the check at the end shows that the failed call signed nobody
        // in.
        QVERIFY(runTask(client->signOut()).value->ok());
        // QFETCH made a local copy, so the placeholder can be replaced by a real address. Other
        // values are used as they stand.
        if (email == QLatin1String("existing"))
            email = existing;
        else if (email == QLatin1String("fresh"))
            email = uniqueEmail(QStringLiteral("fresh"));
        _secrets << password;

        std::optional<IdentityError> error;
        if (operation == QLatin1String("signIn"))
            error = runTask(client->signInWithEmailAndPassword(email, password)).value->error;
        else if (operation == QLatin1String("signUp"))
            error = runTask(client->createUserWithEmailAndPassword(email, password)).value->error;
        else
            error = runTask(client->sendPasswordResetEmail(email)).value->error;
        // Checked first, since a call that succeeded would leave no error to read the code from.
        QVERIFY(error);
        QCOMPARE(error->code, code);
        QVERIFY(!client->currentUser());
        // The code's message for the user comes from the application's table.
        QVERIFY(FirebaseAuthUserException(error->code).message() != QStringLiteral("エラーが発生しました"));
    }

    void verificationAndReset()
    {
        FirebaseAuthClient *client = newClient();
        const QString email = uniqueEmail(QStringLiteral("verify"));
        QVERIFY(!signUp(client, email, QStringLiteral("verify-pw-1")).user.uid.isEmpty());
        QVERIFY(runTask(client->sendEmailVerification()).value->ok());
        const QStringList codes = oobCodes(email, QStringLiteral("VERIFY_EMAIL"));
        // The address is new, so the one code comes from this request; signing up alone sends no
        // mail.
        QCOMPARE(codes.size(), 1);
        QVERIFY(!client->currentUser()->emailVerified);
        QVERIFY(applyOobCode(codes.first()));
        QVERIFY(!client->currentUser()->emailVerified); // until reloaded
        // Fetches the user from the service again and brings the copy in the client up to date.
        QVERIFY(runTask(client->reload()).value->ok());
        QVERIFY(client->currentUser()->emailVerified);

        QVERIFY(runTask(client->sendPasswordResetEmail(email)).value->ok());
        QCOMPARE(oobCodes(email, QStringLiteral("PASSWORD_RESET")).size(), 1);
    }

    void anonymousThenLink()
    {
        FirebaseAuthClient *client = newClient();
        const auto anon = runTask(client->signInAnonymously());
        QVERIFY(anon.value->ok());
        // Kept for the whole test: linking must turn the anonymous user into a full one without
        // changing the uid, or whatever hangs on that uid would be lost.
        const QString uid = anon.value->value->user.uid;
        QVERIFY(client->currentUser()->isAnonymous);
        QVERIFY(client->currentUser()->providerIds.isEmpty());

        const QString email = uniqueEmail(QStringLiteral("link"));
        // This password does not pass through signUp, so it is noted here for the log check.
        _secrets << QStringLiteral("link-pw-123");
        const auto linked = runTask(
            client->linkWithCredential(AuthCredential::emailPassword(email, QStringLiteral("link-pw-123"))));
        QVERIFY2(linked.value->ok(), qPrintable(linked.value->error ? linked.value->error->code : QString()));
        QCOMPARE(client->currentUser()->uid, uid);
        QVERIFY(!client->currentUser()->isAnonymous);
        QCOMPARE(client->currentUser()->providerIds, QStringList{QStringLiteral("password")});

        // A new Google account for each run, since one that an earlier run had linked would be
        // refused.
        const QString sub = QStringLiteral("google-") + QUuid::createUuid().toString(QUuid::Id128);
        const auto google = runTask(client->linkWithCredential(
            AuthCredential::google(fakeGoogleIdToken(sub, email), QStringLiteral("fake-access"))));
        QVERIFY2(google.value->ok(), qPrintable(google.value->error ? google.value->error->code : QString()));
        QCOMPARE(client->currentUser()->uid, uid);
        QVERIFY(client->currentUser()->providerIds.contains(QStringLiteral("google.com")));
        QVERIFY(client->currentUser()->providerIds.contains(QStringLiteral("password")));

        // Providers the user has already: refused before the service is asked.
        const auto again = runTask(client->linkWithCredential(AuthCredential::google(
            fakeGoogleIdToken(sub + QStringLiteral("x"), email), QStringLiteral("fake"))));
        // The added "x" makes this another Google account, so the refusal is about the provider
        // being there already and not about the account.
        QCOMPARE(again.value->error->code, QStringLiteral("provider-already-linked"));
        const auto emailAgain = runTask(client->linkWithCredential(AuthCredential::emailPassword(
            uniqueEmail(QStringLiteral("other")), QStringLiteral("other-pw-1"))));
        // The same holds for the password provider, even with an address nobody uses yet.
        QCOMPARE(emailAgain.value->error->code, QStringLiteral("provider-already-linked"));
        QCOMPARE(client->currentUser()->uid, uid);

        // The same Google account on another user is someone else's credential.
        QVERIFY(runTask(client->signOut()).value->ok());
        // A user without providers is needed here: with the first user still signed in, the answer
        // would again be "provider-already-linked".
        QVERIFY(runTask(client->signInAnonymously()).value->ok());
        QVERIFY(client->currentUser()->uid != uid);
        const auto taken = runTask(client->linkWithCredential(
            AuthCredential::google(fakeGoogleIdToken(sub, email), QStringLiteral("fake-access"))));
        QCOMPARE(taken.value->error->code, QStringLiteral("credential-already-in-use"));

        // Signing in with that Google account finds the first user.
        const auto viaGoogle = runTask(client->signInWithCredential(
            AuthCredential::google(fakeGoogleIdToken(sub, email), QStringLiteral("fake-access"))));
        // The sign-in succeeds where linking was refused; it replaces the anonymous user with the
        // owner of the Google account.
        QVERIFY(viaGoogle.value->ok());
        QCOMPARE(client->currentUser()->uid, uid);
    }

    void tokenRefresh()
    {
        FirebaseAuthClient *client = newClient();
        QDateTime now = QDateTime::currentDateTimeUtc();
        // The client asks for the time through this reference, so changing the variable moves the
        // client's clock without waiting. The emulator's clock is not affected.
        client->setClock([&now] { return now; });
        QVERIFY(!signUp(client, uniqueEmail(QStringLiteral("token")), QStringLiteral("token-pw-1"))
                     .user.uid.isEmpty());
        const QString first = token(client);
        QVERIFY(!first.isEmpty());
        QCOMPARE(token(client), first); // still fresh: no new token

        // The emulator stamps tokens to the second; let one pass so a new token differs.
        QTest::qWait(1100);
        // Firebase ID tokens last one hour, or 3600 seconds, so for the client the first token has
        // now run out. In real time little more than a second has passed.
        now = now.addSecs(3600);
        const QString afterExpiry = token(client);
        QVERIFY(!afterExpiry.isEmpty());
        QVERIFY(afterExpiry != first);
        // The new token is kept in its turn and is not fetched again on each call.
        QCOMPARE(token(client), afterExpiry);

        // 1100 ms is more than a full second, so the next token's time stamp is sure to be a
        // different one.
        QTest::qWait(1100);
        // The clock has not moved since the last token, so only the force flag can bring a new
        // one.
        const QString forced = token(client, true);
        QVERIFY(!forced.isEmpty());
        QVERIFY(forced != afterExpiry);
    }

    void restartFindsTheUser()
    {
        FirebaseAuthClient *first = newClient();
        const UserCredential created =
            signUp(first, uniqueEmail(QStringLiteral("restart")), QStringLiteral("restart-pw-1"));
        QVERIFY(!created.user.uid.isEmpty());

        // A second client on the same store stands for the restarted application. It must have the
        // user as soon as initializeApp has finished, so nothing is awaited here.
        FirebaseAuthClient *second = newClient();
        QVERIFY(second->currentUser());
        QCOMPARE(*second->currentUser(), *first->currentUser());
        QVERIFY(!token(second).isEmpty()); // from the stored refresh token

        // Signing out on the second client clears the store they share, and the third finds nobody
        // there.
        QVERIFY(runTask(second->signOut()).value->ok());
        FirebaseAuthClient *third = newClient();
        QVERIFY(!third->currentUser());
    }

    void withoutSecureStore()
    {
        // Set before the client is created, so that it meets the missing store from its
        // initialisation on.
        _store->available = false;
        FirebaseAuthClient *client = newClient();
        QVERIFY(runTask(client->signInAnonymously()).value->ok());
        QVERIFY(!token(client).isEmpty());
        // The session works from memory alone; nothing was written, and so the client made next
        // starts without a user.
        QVERIFY(_store->secrets.isEmpty());
        FirebaseAuthClient *restarted = newClient();
        QVERIFY(!restarted->currentUser());
        // On a list of strings contains() looks for a whole entry, so the log line must match this
        // text exactly.
        QVERIFY(_log->lines().contains(
            QStringLiteral("[FirebaseAuth] 安全な保存先が使えません。ログインはこの実行の間だけ保たれます")));
    }

    void applicationSideToken()
    {
        // The application reaches the client only through the platform registry.
        FirebaseAuthClient *client = newClient();
        // A local registry, and the global pointer to it has to be cleared before the function
        // ends.
        PlatformRegistry registry;
        QVERIFY(registry.add(QStringLiteral("firebase_auth"), client));
        QVERIFY(registry.add(QStringLiteral("firebase_core"), client));
        Platform::setRegistry(&registry);

        // Nobody is signed in yet. Unlike the client, AuthService reports this by an exception,
        // which runTask catches and hands over in error.
        auto none = runTask(AuthService::instance().getIdToken());
        QVERIFY(none.error);
        try {
            // The type of a stored exception can only be seen by throwing it again; any type other
            // than AuthException fails the test.
            std::rethrow_exception(none.error);
        } catch (const AuthException &) {
        } catch (...) {
            QFAIL("expected AuthException");
        }
        QVERIFY(runTask(client->signInAnonymously()).value->ok());
        const auto viaApp = runTask(AuthService::instance().getIdToken());
        QVERIFY(!viaApp.error);
        // Asked without force, so the client gives the token it holds; the two are equal only if
        // AuthService fetched it from this same client.
        QCOMPARE(*viaApp.value, token(client));
        Platform::setRegistry(nullptr);
    }
};

// No display is needed; the core application provides the event loop on which the network replies
// arrive.
QTEST_GUILESS_MAIN(TestIdentity)
#include "tst_identity.moc"

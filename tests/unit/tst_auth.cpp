// The authentication service's failure mapping and provider names, and the authentication
// state's sign-in, link and sync sequences, against an in-memory identity service and a
// scripted backend.

#include "TestSupport.h"
#include "auth/MemoryIdentityProvider.h"
#include "platform/Platform.h"
#include "providers/AuthProvider.h"
#include "services/ApiExceptions.h"
#include "services/ApiService.h"
#include "services/AuthService.h"
#include "services/CacheService.h"
#include "transport/ScriptedHttpServer.h"
#include "transport/TaskRunner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The failure a finished task ended with: "<Kind>|<code>|<message>", or "" when it succeeded.
template<class T> QString failureOf(const TaskOutcome<T> &out)
{
    if (!out.error)
        return {};
    // Rethrowing is the way to get from the stored exception pointer back to a typed exception.
    // Handlers are tried in order, so the type that carries a code stands before the general
    // AppException.
    try {
        std::rethrow_exception(out.error);
    } catch (const FirebaseAuthUserException &e) {
        return e.className() + '|' + e.code() + '|' + e.message();
    } catch (const AppException &e) {
        // The code field stays empty but keeps its separator, as in "AuthException||<message>", so
        // that expected strings have the same three fields for both kinds.
        return e.className() + "||" + e.message();
    } catch (...) {
        return QStringLiteral("other||");
    }
}

// A coroutine that finishes without waiting for anything. The answer is taken by value so that it
// lives in the coroutine's own frame, whenever the task is awaited.
QCoro::Task<std::optional<OAuthTokens>> ready(std::optional<OAuthTokens> answer)
{
    co_return answer;
}

AuthService::TokenSource tokens(std::optional<OAuthTokens> answer)
{
    // The lambda holds its own copy of the answer and starts a new task per call, so one source
    // can serve several sign-ins. An empty answer stands for a flow the user did not finish.
    return [answer] { return ready(answer); };
}

const QString kNetwork = QString::fromUtf8(AppMessages::network);
const QString kAuth = QString::fromUtf8(AppMessages::auth);

} // namespace

// Each test, and each data row, gets a new set of fixtures from init() and loses it in cleanup().
// AuthService reaches the in-memory identity service through the Platform registry, and
// AuthProvider sits on top of it and talks to the scripted server through _api. Tests steer both
// ends and then compare the requests, the state and the log. Within a test the service is declared
// before the state that points to it, so it is destroyed after it.
class TestAuth : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir *_dir = nullptr;
    // Tests shape this object directly: `current` is the signed-in user, `byEmail` holds the known
    // ones, and the `fail...` members make a chosen operation fail.
    MemoryIdentityProvider *_identity = nullptr;
    PlatformRegistry *_registry = nullptr;
    ScriptedHttpServer *_server = nullptr;
    ApiService *_api = nullptr;

    // The request targets in the order the server recorded them, so a comparison checks the
    // sequence and also that nothing extra was sent.
    QList<QByteArray> backendPaths() const
    {
        QList<QByteArray> out;
        for (const auto &r : _server->requests())
            out << r.target;
        return out;
    }
    // The index counts all recorded requests, not just the syncs. One sync is followed by an
    // account request, so the second sync is at index 2. The caller must know that the request
    // exists, as at() does not tolerate an index out of range.
    QJsonArray syncedProviders(int request = 0) const
    {
        return QJsonDocument::fromJson(_server->requests().at(request).body)
            .object()
            .value("providers")
            .toArray();
    }

private slots:
    void init()
    {
        _dir = new QTemporaryDir;
        TestSupport::isolatePreferences(*_dir);
        _identity = new MemoryIdentityProvider;
        _registry = new PlatformRegistry;
        _registry->add(QStringLiteral("firebase_auth"), _identity);
        Platform::setRegistry(_registry);
        _server = new ScriptedHttpServer;
        QVERIFY(_server->listen());
        // The default backend knows the two paths of a successful sync. Any other path gets a 404,
        // so a request to a wrong address shows up as a failure. Tests that need other answers
        // replace the whole handler.
        _server->setHandler([](const ScriptedRequest &r) {
            if (r.target == "/auth/sync")
                return ScriptedAnswer::json(200, R"({"account_id": 41, "is_banned": false})");
            if (r.target == "/account/me")
                return ScriptedAnswer::json(200, R"({"providers": ["email"], "is_banned": false})");
            return ScriptedAnswer::json(404, R"({"error": "not_found", "message": "x"})");
        });
        // The API service is built only after listen() has succeeded, because it takes its base
        // address from the running server.
        _api = new ApiService(_server->baseUrl(), std::chrono::milliseconds(3000));
    }
    void cleanup()
    {
        // The order matters: Platform lets go of the registry before it is deleted, the API
        // service goes before the server it talks to, and the registry before the identity object
        // it was given. The preferences directory goes last.
        Platform::setRegistry(nullptr);
        delete _api;
        delete _server;
        delete _registry;
        delete _identity;
        delete _dir;
    }

    // --- AuthService -------------------------------------------------------------------------

    void currentProviders_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QStringList>("providerIds");
        QTest::addColumn<QString>("justUsed"); // "" = none
        QTest::addColumn<QStringList>("names");
        QTest::newRow("no user") << false << QStringList{} << "" << QStringList{};
        QTest::newRow("anonymous") << true << QStringList{} << "" << QStringList{"anonymous"};
        // Identity service ids are translated, "password" to "email" and "google.com" to "google".
        // The method just used moves to the front and is not listed a second time.
        QTest::newRow("just used first, no repeat")
            << true << QStringList{"password", "google.com"} << "email" << QStringList{"email", "google"};
        QTest::newRow("apple") << true << QStringList{"apple.com"} << "" << QStringList{"apple"};
        // An id without a known name is skipped. That leaves the list empty, and an empty list for
        // a signed-in user becomes "anonymous".
        QTest::newRow("unknown provider only")
            << true << QStringList{"github.com"} << "" << QStringList{"anonymous"};
        // The name just used counts as an entry, so the fallback to "anonymous" does not apply
        // here.
        QTest::newRow("just used before the list shows it")
            << true << QStringList{} << "google" << QStringList{"google"};
        QTest::newRow("order of the list") << true << QStringList{"google.com", "password", "apple.com"} << ""
                                           << QStringList{"google", "email", "apple"};
    }
    void currentProviders()
    {
        QFETCH(bool, signedIn);
        QFETCH(QStringList, providerIds);
        QFETCH(QString, justUsed);
        QFETCH(QStringList, names);
        // Without this assignment nobody is signed in, which is the "no user" row. The fourth
        // field is true exactly when the row lists no provider ids.
        if (signedIn)
            _identity->current = IdentityUser{"u", "e", true, providerIds.isEmpty(), providerIds};
        AuthService auth;
        // A test column cannot conveniently hold "no value", so the empty string is turned into
        // nullopt here.
        QCOMPARE(auth.currentProviders(justUsed.isEmpty() ? std::nullopt : std::optional<QString>(justUsed)),
                 names);
    }

    // The operation is a key into the chain of branches in the test below, so a new row with a new
    // key needs a branch there. The failure must match exactly, while the log line only has to be
    // contained in the log. An empty log line switches that check off.
    void failuresBecomeAppErrors_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("failure"); // "<Kind>|<code>|<message>"
        QTest::addColumn<QString>("logLine");
        // This text is spelled out instead of being fetched from AppMessages, so the row for an
        // unknown code also pins the wording users see.
        const QString generic = QStringLiteral("エラーが発生しました");
        QTest::newRow("e-mail sign-in, wrong password")
            << "signInEmailWrong"
            << "FirebaseAuthUserException|wrong-password|" + AppMessages::forIdentityCode("wrong-password")
            << "[AuthService] メールログイン失敗: wrong-password";
        QTest::newRow("registration, address taken")
            << "registerTaken"
            << "FirebaseAuthUserException|email-already-in-use|"
                   + AppMessages::forIdentityCode("email-already-in-use")
            << "[AuthService] メール登録失敗: email-already-in-use";
        QTest::newRow("reset, unknown code keeps its code")
            << "resetUnknown"
            << "FirebaseAuthUserException|user-not-found|" + AppMessages::forIdentityCode("user-not-found")
            << "[AuthService] パスワードリセット失敗: user-not-found";
        // For Google the service's code reaches only the log. The caller gets the general
        // authentication failure, unlike the e-mail operations, which pass the code on.
        QTest::newRow("google sign-in refused by the service")
            << "googleRefused"
            << "AuthException||" + kAuth
            << "[AuthService] Googleログイン失敗: credential-already-in-use: refused";
        // An unfinished Google flow counts as a network failure, whereas the cancelled Apple flow
        // further down becomes an authentication failure.
        QTest::newRow("google flow unfinished")
            << "googleCancelled"
            << "NetworkException||" + kNetwork << "[AuthService] Googleログイン失敗: NetworkException: ";
        // Here the flow does deliver tokens, but the ID token is empty, and that has to be refused
        // with a log line of its own.
        QTest::newRow("google without an ID token")
            << "googleNoIdToken"
            << "AuthException||" + kAuth
            << "[AuthService] Windows Googleログイン: "
               "id_tokenが返りませんでした（OAuthクライアントのスコープにopenidが含まれているか確認）";
        QTest::newRow("google link without a user")
            << "linkGoogleNoUser"
            << "AuthException||" + kAuth << "[AuthService] Googleリンク失敗: AuthException: ";
        QTest::newRow("apple link cancelled")
            << "appleCancelled"
            << "AuthException||" + kAuth << "[AuthService] Appleリンク失敗: apple sign-in cancelled";
        QTest::newRow("e-mail link of a linked address")
            << "linkEmailTwice"
            << "FirebaseAuthUserException|provider-already-linked|"
                   + AppMessages::forIdentityCode("provider-already-linked")
            << "[AuthService] メールリンク失敗: provider-already-linked";
        QTest::newRow("resend refused") << "resendRefused"
                                        << "FirebaseAuthUserException|too-many-requests|"
                                               + AppMessages::forIdentityCode("too-many-requests")
                                        << "[AuthService] 確認メール再送失敗: too-many-requests";
        QTest::newRow("resend without a user") << "resendNoUser"
                                               << "AuthException||" + kAuth << "";
        QTest::newRow("reload fails")
            << "reloadFails"
            << "NetworkException||" + kNetwork << "[AuthService] reload失敗: network-request-failed";
        QTest::newRow("unknown code: generic message") << "unknownCode"
                                                       << "FirebaseAuthUserException|odd-code|" + generic
                                                       << "[AuthService] メールログイン失敗: odd-code";
    }
    void failuresBecomeAppErrors()
    {
        QFETCH(QString, operation);
        QFETCH(QString, failure);
        QFETCH(QString, logLine);
        // The one known user is verified but not signed in. Branches that need a signed-in user
        // set `current` themselves, and the rows about a missing user depend on the others not
        // doing so.
        _identity->addUser("a@example.com", "right-pass", true);
        std::optional<OAuthTokens> google = OAuthTokens{"access", "id-token", {}};
        if (operation == "googleCancelled")
            google.reset();
        if (operation == "googleNoIdToken")
            google = OAuthTokens{"access", "", {}};
        // The Google answer must be final by now, since the source copies it. The Apple source
        // always reports an unfinished flow.
        AuthService auth(tokens(google), tokens(std::nullopt));
        TestSupport::LogCapture log;
        // The operations return different types. Wrapping each in done() gives them a common
        // result type, so a single outcome variable serves all branches.
        TaskOutcome<int> out;
        if (operation == "signInEmailWrong")
            out = runTask(done(auth.signInWithEmail("a@example.com", "nope")));
        else if (operation == "registerTaken")
            out = runTask(done(auth.registerWithEmail("a@example.com", "x")));
        else if (operation == "resetUnknown")
            out = runTask(done(auth.sendPasswordResetEmail("b@example.com")));
        else if (operation == "googleRefused") {
            // The string set here is the code the identity service fails with. It is the same code
            // the row expects in the log.
            _identity->failSignInWithCredential = "credential-already-in-use";
            out = runTask(done(auth.signInWithGoogle()));
        } else if (operation == "googleCancelled" || operation == "googleNoIdToken")
            out = runTask(done(auth.signInWithGoogle()));
        else if (operation == "linkGoogleNoUser")
            out = runTask(done(auth.linkWithGoogle()));
        else if (operation == "appleCancelled") {
            // The user is put in place directly instead of through a sign-in, so that the
            // operation under test is the only one that runs on the service.
            _identity->current = _identity->byEmail["a@example.com"].user;
            out = runTask(done(auth.linkWithApple()));
        } else if (operation == "linkEmailTwice") {
            _identity->current = _identity->byEmail["a@example.com"].user;
            out = runTask(done(auth.linkWithEmail("a@example.com", "x")));
        } else if (operation == "resendRefused") {
            _identity->current = _identity->byEmail["a@example.com"].user;
            _identity->failVerificationMail = true;
            out = runTask(done(auth.resendEmailVerification()));
        } else if (operation == "resendNoUser")
            out = runTask(done(auth.resendEmailVerification()));
        else if (operation == "reloadFails") {
            _identity->current = _identity->byEmail["a@example.com"].user;
            _identity->failReload = "network-request-failed";
            out = runTask(done(auth.reloadAndCheckEmailVerified()));
        } else if (operation == "unknownCode") {
            _identity->failEmailSignIn = "odd-code";
            out = runTask(done(auth.signInWithEmail("a@example.com", "right-pass")));
        } else
            QFAIL("unknown operation");
        // Checked before the failure, because a task that is still waiting has no error either and
        // would look like a success.
        QVERIFY(out.finished);
        QCOMPARE(failureOf(out), failure);
        if (!logLine.isEmpty())
            QVERIFY2(log.contains(logLine), qPrintable(log.lines().join('\n')));
        // Neither the password nor the value of the ID token may reach the log, whatever the
        // operation. The expected line about a missing token passes because it says "id_token"
        // with an underscore, while the token's value has a hyphen.
        for (const QString &line : log.lines())
            QVERIFY2(!line.contains("right-pass") && !line.contains("id-token") && !line.contains("5ecret"),
                     qPrintable(line));
    }

    void registrationSurvivesAFailedVerificationMail()
    {
        // Only the mail fails. The account has been created by then, so the task must still
        // deliver the user and leave the mail failure to the log.
        _identity->failVerificationMail = true;
        AuthService auth;
        TestSupport::LogCapture log;
        auto out = runTask(auth.registerWithEmail("new@example.com", "pw123456"));
        QVERIFY(!out.error);
        QCOMPARE(out.value->user.email, QStringLiteral("new@example.com"));
        QVERIFY(log.contains("[AuthService] 確認メール送信失敗（登録/リンク自体は成功）: "));
    }

    void noUserShortcuts()
    {
        AuthService auth;
        auto verified = runTask(auth.reloadAndCheckEmailVerified());
        QVERIFY(!verified.error);
        QCOMPARE(*verified.value, false);
        // The answer is false without asking the identity service at all. Asking for a token
        // without a user, in contrast, is an error.
        QCOMPARE(_identity->reloads, 0);
        auto token = runTask(auth.getIdToken());
        QCOMPARE(failureOf(token), "AuthException||" + kAuth);
    }

    // --- AuthProvider ------------------------------------------------------------------------

    void unverifiedEmailSignInMakesNoBackendCall()
    {
        // The last argument leaves the address unverified. Sign-in then succeeds at the identity
        // service but stops before the sync.
        _identity->addUser("a@example.com", "pw", false);
        AuthService auth;
        AuthProvider state(&auth, _api);
        QSignalSpy changed(&state, &AuthProvider::changed);
        auto out = runTask(done(state.signInWithEmail("a@example.com", "pw")));
        QVERIFY(!out.error);
        QVERIFY(state.signedIn());
        QVERIFY(state.needsEmailVerification());
        QVERIFY(_server->requests().isEmpty());
        // A lower bound, so additional notifications do not break the test.
        QVERIFY(changed.count() >= 3); // busy start, user, busy end
    }

    void verifiedEmailSignInSyncsWithEmailFirst()
    {
        // The list deliberately has Google first. The sync must still send "email" first, because
        // that is the method just used.
        _identity->addUser("a@example.com", "pw", true, {"google.com", "password"});
        AuthService auth;
        AuthProvider state(&auth, _api);
        auto out = runTask(done(state.signInWithEmail("a@example.com", "pw")));
        QVERIFY(!out.error);
        // The sync comes first and supplies the account number, 41 in the default handler. The
        // account details are requested after it.
        QCOMPARE(backendPaths(), (QList<QByteArray>{"/auth/sync", "/account/me"}));
        QCOMPARE(syncedProviders(), QJsonArray::fromStringList({"email", "google"}));
        QCOMPARE(state.accountId(), 41);
        QVERIFY(state.hasAccount());
        QCOMPARE(CacheService::getString(QLatin1String(CacheKeys::firebaseUid)).value(),
                 QStringLiteral("uid-a"));
    }

    void registrationNeverCallsTheBackendUntilVerified()
    {
        AuthService auth;
        AuthProvider state(&auth, _api);
        QVERIFY(!runTask(done(state.registerWithEmail("n@example.com", "pw123456"))).error);
        QVERIFY(state.needsEmailVerification());
        QVERIFY(_server->requests().isEmpty());

        // The first check still finds the address unverified, so it returns false and the backend
        // stays untouched.
        auto notYet = runTask(state.checkEmailVerified());
        QCOMPARE(*notYet.value, false);
        QVERIFY(_server->requests().isEmpty());

        // From here a reload reports the address as verified. The next check returns true and
        // itself starts the sync that registration had held back.
        _identity->verifyOnReload = true;
        auto verified = runTask(state.checkEmailVerified());
        QCOMPARE(*verified.value, true);
        QVERIFY(!state.needsEmailVerification());
        QCOMPARE(backendPaths(), (QList<QByteArray>{"/auth/sync", "/account/me"}));
    }

    void anonymousThenGoogleLink()
    {
        AuthService auth(tokens(OAuthTokens{"access", "id-token", {}}));
        AuthProvider state(&auth, _api);
        QVERIFY(!runTask(done(state.signInAnonymously())).error);
        QCOMPARE(syncedProviders(0), QJsonArray::fromStringList({"anonymous"}));
        QVERIFY(!state.needsEmailVerification());

        QVERIFY(!runTask(done(state.linkGoogle())).error);
        // Index 2 is the sync after the link, behind the first sync and its account request.
        // "anonymous" must be gone from the list now that a real provider is linked.
        QCOMPARE(syncedProviders(2), QJsonArray::fromStringList({"google"}));
    }

    void emailAlreadyLinkedStillSyncsThenFails()
    {
        _identity->addUser("a@example.com", "pw", true);
        // The user already has an e-mail login, so linking the address again is bound to fail at
        // the identity service.
        _identity->current = _identity->byEmail["a@example.com"].user;
        AuthService auth;
        AuthProvider state(&auth, _api);
        QSignalSpy changed(&state, &AuthProvider::changed);
        auto out = runTask(done(state.linkEmail("a@example.com", "pw")));
        QVERIFY(failureOf(out).startsWith("FirebaseAuthUserException|provider-already-linked|"));
        // The failure is passed on only after the account was synced, so the backend still learns
        // about the e-mail login and the state has an account although the call failed.
        QCOMPARE(backendPaths(), (QList<QByteArray>{"/auth/sync", "/account/me"}));
        QCOMPARE(syncedProviders(), QJsonArray::fromStringList({"email"}));
        QVERIFY(state.hasAccount());
    }

    void failedSyncLeavesTheUserSignedInWithoutAccount()
    {
        // Replaces the default handler, so every request of this test fails with a 500.
        _server->setHandler([](const ScriptedRequest &) {
            return ScriptedAnswer::json(500, R"({"error": "internal", "message": "down"})");
        });
        AuthService auth;
        AuthProvider state(&auth, _api);
        QSignalSpy changed(&state, &AuthProvider::changed);
        auto out = runTask(done(state.signInAnonymously()));
        QVERIFY(out.error);
        // The identity sign-in is complete before the sync starts, and a failing sync does not
        // undo it. The caller sees an error, yet the user is signed in without an account.
        QVERIFY(state.signedIn());
        QVERIFY(!state.hasAccount());
        // Busy end was told before the failure came out.
        QVERIFY(changed.count() >= 2);
    }

    void signOutClearsAccountButKeepsItsNumber()
    {
        AuthService auth;
        AuthProvider state(&auth, _api);
        QVERIFY(!runTask(done(state.signInAnonymously())).error);
        QVERIFY(state.hasAccount());
        QVERIFY(!runTask(done(state.signOut())).error);
        QVERIFY(!state.signedIn());
        QVERIFY(!state.hasAccount());
        // The number outlives the sign-out although the account itself is gone, so hasAccount()
        // and not the number tells whether there is an account.
        QCOMPARE(state.accountId(), 41);
        // Without a user, sync and refresh do nothing and do not fail.
        _server->clear();
        QVERIFY(!runTask(done(state.syncAccount())).error);
        QVERIFY(!runTask(done(state.refreshAccount())).error);
        QVERIFY(_server->requests().isEmpty());
    }

    // An account answer still on its way when the user signs out belongs to that user: it must
    // not reappear after the sign-out, nor be taken for the next user's.
    void lateAnswersOfAnEarlierSignInAreDropped_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("then"); // "signOut", "serviceSignOut", "nextUser"
        // Two paths times three ways of ending the session give six rows.
        for (const char *path : {"/account/me", "/auth/sync"}) {
            QTest::addRow("%s across a sign-out", path) << QByteArray(path) << "signOut";
            QTest::addRow("%s across a sign-out by the service", path)
                << QByteArray(path) << "serviceSignOut";
            QTest::addRow("%s across the next user's sign-in", path) << QByteArray(path) << "nextUser";
        }
    }
    void lateAnswersOfAnEarlierSignInAreDropped()
    {
        QFETCH(QByteArray, path);
        QFETCH(QString, then);
        _identity->addUser("a@example.com", "pw", true);
        _identity->addUser("b@example.com", "pw", true);
        // The handler captures these variables by reference, so assigning to them later changes
        // the following answers without installing a new handler.
        QByteArray me = R"({"minecraft": {"main": {"mc_name": "UserA", "mc_uuid": "a"}}})";
        QByteArray sync = R"({"account_id": 41})";
        bool holdNext = false;
        _server->setHandler([&](const ScriptedRequest &r) {
            ScriptedAnswer a = ScriptedAnswer::json(404, R"({"error": "not_found"})");
            if (r.target == "/auth/sync")
                a = ScriptedAnswer::json(200, sync);
            else if (r.target == "/account/me")
                a = ScriptedAnswer::json(200, me);
            // The flag is cleared on the first match, so just one answer is held and the next
            // user's request to the same path gets through. The answer is built when the request
            // arrives and keeps the old user's data even if the variables change afterwards.
            if (holdNext && r.target == path) {
                holdNext = false;
                a.held = true;
            }
            return a;
        });
        AuthService auth;
        AuthProvider state(&auth, _api);
        // Nothing is held yet, so this sign-in completes and gives a known starting point: UserA
        // and number 41.
        QVERIFY(!runTask(done(state.signInWithEmail("a@example.com", "pw"))).error);
        QCOMPARE(state.account()->minecraftMain->mcName, QStringLiteral("UserA"));

        // User A's request goes out and its answer waits at the server.
        holdNext = true;
        // "StaleA" and 999 occur nowhere else, so if either shows up in the state it can only have
        // come from the held answer.
        me = R"({"minecraft": {"main": {"mc_name": "StaleA", "mc_uuid": "a"}}})";
        sync = R"({"account_id": 999})";
        TaskOutcome<int> late;
        // The task is started without runTask(), because waiting for it here would mean waiting
        // for the held answer. The lambda takes its data as parameters, which are copied into the
        // coroutine frame. Captures would belong to the temporary lambda object, which is gone
        // after this statement while the coroutine still runs.
        auto lateRunner = [](AuthProvider *p, QByteArray which, TaskOutcome<int> *out) -> QCoro::Task<> {
            try {
                if (which == "/auth/sync")
                    co_await p->syncAccount();
                else
                    co_await p->refreshAccount();
            } catch (...) {
                // The exception is stored instead of leaving the coroutine, so the test can look
                // at it after the answer was released.
                out->error = std::current_exception();
            }
            out->finished = true;
        }(&state, path, &late);
        // The request must have reached the server before the user signs out. Otherwise the test
        // could miss the overlap it is about.
        QTRY_COMPARE(_server->heldAnswers(), 1);

        if (then == QLatin1String("serviceSignOut"))
            _identity->setCurrent(std::nullopt);
        else
            QVERIFY(!runTask(done(state.signOut())).error);
        QVERIFY(!state.hasAccount());
        if (then == QLatin1String("nextUser")) {
            // User B has only a "sub" entry and no "main". A "main" entry in the final state would
            // therefore be a leftover of user A.
            me = R"({"minecraft": {"sub": {"mc_name": "UserB", "mc_uuid": "b"}}})";
            sync = R"({"account_id": 77})";
            QVERIFY(!runTask(done(state.signInWithEmail("b@example.com", "pw"))).error);
            QCOMPARE(state.account()->minecraftSub->mcName, QStringLiteral("UserB"));
        }
        // Created after all sign-ins and sign-outs, so it counts only what the late answer causes,
        // and that must be nothing.
        QSignalSpy changed(&state, &AuthProvider::changed);
        _server->releaseHeld();
        QTRY_VERIFY(late.finished);
        // A dropped answer is not a failure: the outdated call ends quietly for whoever awaited
        // it.
        QVERIFY(!late.error);

        QCOMPARE(changed.count(), 0);
        // After a plain sign-out the old number 41 stays, and after the next sign-in it is 77. In
        // neither case may it be 999.
        QCOMPARE(state.accountId(), then == QLatin1String("nextUser") ? 77 : 41);
        if (then == QLatin1String("nextUser")) {
            QCOMPARE(state.uid(), QStringLiteral("uid-b"));
            QVERIFY(!state.account()->minecraftMain);
            QCOMPARE(state.account()->minecraftSub->mcName, QStringLiteral("UserB"));
        } else {
            QVERIFY(!state.signedIn());
            QVERIFY(!state.hasAccount());
        }
    }

    void serviceSignOutReachesTheState()
    {
        _identity->addUser("a@example.com", "pw", true);
        AuthService auth;
        AuthProvider state(&auth, _api);
        QVERIFY(!runTask(done(state.signInWithEmail("a@example.com", "pw"))).error);
        QVERIFY(state.hasAccount());
        // Unlike an assignment to `current`, setCurrent() is expected to tell the listeners. The
        // state is checked right afterwards without an event loop, so the news must arrive within
        // the call.
        _identity->setCurrent(std::nullopt); // e.g. the session expired at the service
        QVERIFY(!state.signedIn());
        QVERIFY(!state.hasAccount());
    }
};

// Nothing here needs a display, but the requests need an event loop, which the core application
// object of this variant provides.
QTEST_GUILESS_MAIN(TestAuth)
#include "tst_auth.moc"

// Start-up and sign-in against the real local stack: a remembered banned user sees only the
// ban notice, an unreachable backend lets the shell start, and Google sign-in through the
// devserver's stand-in pages reaches the backend with "google" first.

#include "../../unit/transport/TaskRunner.h"
#include "../support/E2eStack.h"
#include "AppStart.h"
#include "TestSupport.h"
#include "identity/FirebaseAuthClient.h"
#include "platform/Platform.h"
#include "platform/PlatformInterfaces.h"
#include "platform/SecureStore.h"
#include "providers/AuthProvider.h"
#include "providers/ThemeProvider.h"
#include "services/ApiExceptions.h"
#include "services/ApiService.h"
#include "services/AuthService.h"
#include "services/oauth/DesktopOAuthFlow.h"
#include "services/oauth/OAuthSignIns.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using E2e::authBase;
using E2e::backendBase;
using E2e::Browser;

// Runs application start and Google sign-in against the local stack, each test with its own
// preferences, secure store and scripted browser. The identity client and its registry can be
// rebuilt in the middle of a test while the store stays, which is how a restart with a remembered
// user is played out. Tests initialise the client first, bring the user or browser into the wanted
// state, then run AppStart or AuthProvider and check the phase, account or error that results. The
// backend is either the devserver or, for the failure case, an address where no answer is
// expected.
class TestStartE2E : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir *_prefs = nullptr;
    // Outlives any single client within a test, so a client made later by startClient finds the
    // session the earlier one saved.
    MemorySecureStore *_store = nullptr;
    Browser *_browser = nullptr;
    PlatformRegistry *_registry = nullptr;
    FirebaseAuthClient *_client = nullptr;
    QNetworkAccessManager _net;

    // A client on the shared store, initialised and registered as the identity plug-ins.
    void startClient()
    {
        // The registry is detached before it is deleted, so nothing can look up the old client. On
        // the first call in a test both pointers are null and the deletes do nothing.
        Platform::setRegistry(nullptr);
        delete _registry;
        delete _client;
        _client = new FirebaseAuthClient(_store,
                                         QUrl(authBase() + QStringLiteral("/identitytoolkit.googleapis.com")),
                                         QUrl(authBase() + QStringLiteral("/securetoken.googleapis.com")));
        _registry = new PlatformRegistry;
        QVERIFY(_registry->add(QStringLiteral("firebase_auth"), _client));
        QVERIFY(_registry->add(QStringLiteral("firebase_core"), _client));
        // The scripted browser takes the place of the system one, so a sign-in page opened through
        // this plug-in goes to the test.
        QVERIFY(_registry->add(QStringLiteral("url_launcher"), _browser));
        Platform::setRegistry(_registry);
    }

    // Returns the HTTP status, or 0 when no answer came within 10 seconds, because the missing
    // attribute converts to 0. Comparing with 200 thus covers both a refusal and a timeout.
    int devPost(const QString &path)
    {
        QNetworkRequest request(QUrl(backendBase() + path));
        request.setRawHeader("X-Dev-Control", "1");
        QNetworkReply *reply = _net.post(request, QByteArray());
        (void)QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
        return status;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(E2e::devserverPort() > 0 && E2e::authPort() > 0,
                 "no stack.env: run through ctest with the stack fixture");
    }
    void init()
    {
        _prefs = new QTemporaryDir;
        TestSupport::isolatePreferences(*_prefs);
        // The store and browser must exist before startClient, which hands both on.
        _store = new MemorySecureStore;
        _browser = new Browser;
        startClient();
    }
    void cleanup()
    {
        Platform::setRegistry(nullptr);
        delete _registry;
        // This pointer and _client must go back to null, because the next init calls startClient,
        // which deletes whatever they hold. The others are simply overwritten by init.
        _registry = nullptr;
        delete _client;
        _client = nullptr;
        delete _browser;
        delete _store;
        delete _prefs;
    }

    void rememberedBannedUserSeesOnlyTheBanNotice()
    {
        // Ten hex digits of a fresh UUID keep the address new, so creating the account does not
        // meet one from an earlier run.
        const QString email = QStringLiteral("banned-") + QUuid::createUuid().toString(QUuid::Id128).left(10)
                              + QStringLiteral("@example.com");
        {
            auto init = runTask(_client->initializeApp({"demo-api-key", "1:0:web:0", "0", "demo-vellix"}));
            QVERIFY(init.value && init.value->ok());
            auto created =
                runTask(_client->createUserWithEmailAndPassword(email, QStringLiteral("pw-123456")));
            QVERIFY(created.value && created.value->ok());
        }
        ApiService api(backendBase());
        AuthService auth;
        // The account exists at the backend once it has synced; then it is banned.
        QVERIFY(!runTask(api.authSync(QStringLiteral("fp-e2e"), auth.currentProviders())).error);
        // The uid comes from the signed-in user, so this has to happen before the client is
        // replaced below.
        QCOMPARE(
            devPost(QStringLiteral("/dev/accounts/") + _client->currentUser()->uid + QStringLiteral("/ban")),
            200);

        startClient(); // a restart: the user comes back from the secure store
        ThemeProvider theme;
        AppStart start(&theme, &auth, &api);
        // A ban is an outcome and not an error: run() ends normally and the phase carries the
        // result.
        QVERIFY(!runTask(done(start.run())).error);
        QCOMPARE(start.phase(), AppStart::Phase::Banned);
        // The shell is not even created for a banned user, so nothing of it could show behind the
        // notice.
        QVERIFY(start.shell() == nullptr);
    }

    void unreachableBackendLetsTheShellStart()
    {
        auto init = runTask(_client->initializeApp({"demo-api-key", "1:0:web:0", "0", "demo-vellix"}));
        QVERIFY(init.value && init.value->ok());
        // Signs a user in first, so that the start has someone to sync with the backend.
        QVERIFY(runTask(_client->signInAnonymously()).value->ok());
        // The devserver is not at this address, and the 2-second limit keeps the wait short even
        // if the connection hangs and is not refused.
        ApiService nowhere(QStringLiteral("http://127.0.0.1:9"), std::chrono::milliseconds(2000));
        AuthService auth;
        ThemeProvider theme;
        // Created before run() so that it catches the lines written during the start.
        TestSupport::LogCapture log;
        AppStart start(&theme, &auth, &nowhere);
        QVERIFY(!runTask(done(start.run())).error);
        QCOMPARE(start.phase(), AppStart::Phase::Running);
        // Proves that the sync was tried and failed; the Running phase alone would look the same
        // if it had been skipped. Only the fixed start of the line is matched, since the error
        // text after it can vary.
        QVERIFY(log.contains(QStringLiteral("[main] /auth/sync失敗（OK扱いで継続）: ")));
    }

    void googleSignInReachesTheBackendWithGoogleFirst()
    {
        auto init = runTask(_client->initializeApp({"demo-api-key", "1:0:web:0", "0", "demo-vellix"}));
        QVERIFY(init.value && init.value->ok());
        // Set before the sign-in starts, because the browser uses it when it answers the consent
        // page.
        _browser->email = QStringLiteral("g-") + QUuid::createUuid().toString(QUuid::Id128).left(10)
                          + QStringLiteral("@example.com");
        std::shared_ptr<DesktopOAuthFlow> flow;
        // The flow gives up after 30 seconds and the wait below after 40, so a stuck flow shows up
        // as an error and not as an unfinished task.
        AuthService auth(E2e::googleOnStack(&flow, std::chrono::milliseconds(30000)));
        ApiService api(backendBase());
        AuthProvider state(&auth, &api);
        TestSupport::LogCapture log;
        auto out = runTask(done(state.signInWithGoogle()), 40000);
        QVERIFY(out.finished);
        QVERIFY(!out.error);
        QVERIFY(state.signedIn());
        // Being signed in covers the identity side only; having an account shows that the backend
        // answered as well.
        QVERIFY(state.hasAccount());
        QVERIFY(!state.account()->providers.isEmpty());
        QCOMPARE(state.account()->providers.first(), QStringLiteral("google"));
        // No captured line may hold a secret or a token. JWTs begin with "eyJ", the base64 form of
        // an opening brace and quote, so that prefix is enough to spot one.
        for (const QString &line : log.lines())
            QVERIFY2(!line.contains(QStringLiteral("secret")) && !line.contains(QStringLiteral("eyJ")),
                     qPrintable(line));
    }

    void unfinishedGoogleFlowIsANetworkFailure()
    {
        auto init = runTask(_client->initializeApp({"demo-api-key", "1:0:web:0", "0", "demo-vellix"}));
        QVERIFY(init.value && init.value->ok());
        // The browser never finishes the page, so the flow can only end through its own 1.5-second
        // limit, well inside the 20 seconds allowed below.
        _browser->stayAway = true;
        std::shared_ptr<DesktopOAuthFlow> flow;
        AuthService auth(E2e::googleOnStack(&flow, std::chrono::milliseconds(1500)));
        ApiService api(backendBase());
        AuthProvider state(&auth, &api);
        auto out = runTask(done(state.signInWithGoogle()), 20000);
        QVERIFY(out.finished);
        // Must hold before the rethrow, since rethrowing a null exception pointer is undefined.
        QVERIFY(out.error);
        try {
            // Rethrowing is the way to see the type of a stored exception. Only NetworkException
            // with the general network message passes; any other type reaches the catch-all and
            // fails.
            std::rethrow_exception(out.error);
        } catch (const NetworkException &e) {
            QCOMPARE(e.message(), QString::fromUtf8(AppMessages::network));
        } catch (...) {
            QFAIL("expected the network failure");
        }
        // The abandoned attempt must leave no half-finished session behind.
        QVERIFY(!state.signedIn());
    }
};

QTEST_MAIN(TestStartE2E)
#include "tst_start_e2e.moc"

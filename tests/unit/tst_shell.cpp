// Start-up with the ban check, and the shell keeping the coin and membership notifiers in step
// with the signed-in user.

#include "AppStart.h"
#include "TestSupport.h"
#include "app.h"
#include "auth/MemoryIdentityProvider.h"
#include "platform/Platform.h"
#include "providers/AuthProvider.h"
#include "providers/PurchasesProvider.h"
#include "providers/RulesProvider.h"
#include "providers/SubscriptionProvider.h"
#include "providers/ThemeProvider.h"
#include "services/ApiService.h"
#include "services/AuthService.h"
#include "services/CacheService.h"
#include "transport/ScriptedHttpServer.h"
#include "transport/TaskRunner.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Exercises start-up and the signed-in shell against an in-memory identity service and a loopback
// HTTP server. QtTest runs init() and cleanup() around each data row, so a row gets its own
// directory, server and providers. Tests place a user if they need one, build AppStart or MyApp on
// top, drive the returned task with runTask(), then read the outcome from provider state, signal
// spies and the server's request log. The handler reads _syncAnswer when a request comes in, which
// lets a test change the sync reply after init().
class TestShell : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir *_dir = nullptr;
    MemoryIdentityProvider *_identity = nullptr;
    PlatformRegistry *_registry = nullptr;
    ScriptedHttpServer *_server = nullptr;
    ApiService *_api = nullptr;
    AuthService *_auth = nullptr;
    ThemeProvider *_theme = nullptr;
    QByteArray _syncAnswer;

    // Counts requests whose whole target equals path; the comparison adds 1 or 0.
    int requestsTo(const QByteArray &path) const
    {
        int n = 0;
        for (const auto &r : _server->requests())
            n += r.target == path;
        return n;
    }
    // Puts the user in place by writing current directly rather than through setCurrent(), so it
    // has to run before the shell or AppStart is built.
    void signIn()
    {
        _identity->addUser("a@example.com", "pw", true);
        _identity->current = _identity->byEmail["a@example.com"].user;
    }

private slots:
    void init()
    {
        _dir = new QTemporaryDir;
        // Comes before ThemeProvider is built, since storedThemeIsReadOnce() stores a theme that
        // another row must not read.
        TestSupport::isolatePreferences(*_dir);
        _identity = new MemoryIdentityProvider;
        _registry = new PlatformRegistry;
        _registry->add(QStringLiteral("firebase_auth"), _identity);
        // AuthService takes no identity argument, so the registry is installed before it is
        // created.
        Platform::setRegistry(_registry);
        _server = new ScriptedHttpServer;
        QVERIFY(_server->listen());
        _syncAnswer = R"({"account_id": 3})";
        _server->setHandler([this](const ScriptedRequest &r) {
            if (r.target == "/auth/sync")
                return ScriptedAnswer::json(200, _syncAnswer);
            if (r.target == "/account/me")
                return ScriptedAnswer::json(200, R"({"subscription": {"is_subscription": true}})");
            if (r.target == "/store/coins")
                return ScriptedAnswer::json(200, R"({"balance": 10})");
            if (r.target == "/store/subscription")
                return ScriptedAnswer::json(200, R"({"is_subscription": true})");
            // A path without a scripted reply gets a 404, so a stray request fails at once instead
            // of waiting for the 3000 ms timeout.
            return ScriptedAnswer::json(404, R"({"error": "not_found", "message": "x"})");
        });
        _api = new ApiService(_server->baseUrl(), std::chrono::milliseconds(3000));
        _auth = new AuthService;
        _theme = new ThemeProvider;
    }
    void cleanup()
    {
        // Platform was given this pointer, so it is cleared before the registry is deleted.
        Platform::setRegistry(nullptr);
        delete _theme;
        delete _auth;
        // The client goes before the server it talks to, and the registry before the identity
        // service it points at.
        delete _api;
        delete _server;
        delete _registry;
        delete _identity;
        delete _dir;
    }

    void startWithoutUserSendsNothing()
    {
        AppStart start(_theme, _auth, _api);
        QVERIFY(!runTask(done(start.run())).error);
        QCOMPARE(start.phase(), AppStart::Phase::Running);
        QVERIFY(start.shell() != nullptr);
        QTRY_VERIFY(start.shell()->rulesProvider()->loaded());
        // Signed out: the balance is reset without asking, and no account call is made.
        QCOMPARE(requestsTo("/auth/sync") + requestsTo("/account/me") + requestsTo("/store/coins"), 0);
    }

    void banCheck_data()
    {
        QTest::addColumn<QByteArray>("answer"); // "" = the backend is down
        QTest::addColumn<bool>("banned");
        QTest::addColumn<bool>("logged");
        QTest::newRow("banned") << QByteArray(R"({"is_banned": true})") << true << false;
        QTest::newRow("not banned") << QByteArray(R"({"is_banned": false})") << false << false;
        QTest::newRow("field missing") << QByteArray(R"({"account_id": 1})") << false << false;
        QTest::newRow("field null") << QByteArray(R"({"is_banned": null})") << false << false;
        // A value of the wrong type is handled as a failed check: logged, but the start goes on.
        // Null and missing count as not banned and log nothing.
        QTest::newRow("field of another type") << QByteArray(R"({"is_banned": "yes"})") << false << true;
        QTest::newRow("backend down") << QByteArray() << false << true;
    }
    void banCheck()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, banned);
        QFETCH(bool, logged);
        signIn();
        // No reply body can express a dropped connection, so the whole handler is replaced.
        if (answer.isEmpty())
            _server->setHandler([](const ScriptedRequest &) { return ScriptedAnswer::reset(); });
        else
            _syncAnswer = answer;
        TestSupport::LogCapture log;
        AppStart start(_theme, _auth, _api);
        QSignalSpy changed(&start, &AppStart::changed);
        QVERIFY(!runTask(done(start.run())).error);
        QCOMPARE(start.phase(), banned ? AppStart::Phase::Banned : AppStart::Phase::Running);
        // The shell exists exactly when the user is not banned.
        QCOMPARE(start.shell() == nullptr, banned);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(log.contains(QStringLiteral("[main] /auth/sync失敗（OK扱いで継続）: ")), logged);
        // The check sent the device and the sign-in methods.
        QCOMPARE(_server->requests().first().target, QByteArray("/auth/sync"));
    }

    void signedInStartSyncsThenRefreshes()
    {
        signIn();
        MyApp shell(_theme, _auth, _api);
        QVERIFY(!runTask(done(shell._initialize())).error);
        QList<QByteArray> paths;
        for (const auto &r : _server->requests())
            paths << r.target;
        // Comparing the whole list pins the order and rules out a repeated or extra request.
        QCOMPARE(paths,
                 (QList<QByteArray>{"/store/coins", "/auth/sync", "/account/me", "/store/subscription"}));
        QCOMPARE(shell.purchasesProvider()->coinBalance().value(), 10);
        QVERIFY(shell.subscriptionProvider()->subscription().isSubscription);
    }

    // Start-up reads the stored theme before the first frame; the shell's first step then reads
    // it only if that has not happened, so the theme is built and announced once.
    void storedThemeIsReadOnce_data()
    {
        QTest::addColumn<bool>("readBeforeTheShell");
        QTest::newRow("read before the first frame") << true;
        QTest::newRow("not read yet") << false;
    }
    void storedThemeIsReadOnce()
    {
        QFETCH(bool, readBeforeTheShell);
        CacheService::setString(QLatin1String(CacheKeys::themeMode), QStringLiteral("dark"));
        // Attached before either path reads the theme, so a second announcement would raise the
        // count to 2.
        QSignalSpy themeChanged(_theme, &ThemeProvider::changed);
        if (readBeforeTheShell)
            _theme->loadPersisted();
        MyApp shell(_theme, _auth, _api);
        QVERIFY(!runTask(done(shell._initialize())).error);
        QCOMPARE(_theme->themeMode(), ThemeProvider::ThemeMode::Dark);
        QCOMPARE(themeChanged.count(), 1);
        QVERIFY(shell.rulesProvider()->loaded());
    }

    // MyApp is built but _initialize() is not run, so the requests and signals counted here come
    // from identity changes alone.
    void signOutTwiceAndTheSameUserAgain()
    {
        signIn();
        MyApp shell(_theme, _auth, _api);
        QSignalSpy coins(shell.purchasesProvider(), &PurchasesProvider::changed);
        QSignalSpy membership(shell.subscriptionProvider(), &SubscriptionProvider::changed);

        // The same user reported again does not sign the coin notifier in again.
        _identity->setCurrent(_identity->current);
        // An absent request cannot be polled for, so the test gives it 50 ms to show up.
        QTest::qWait(50);
        QCOMPARE(requestsTo("/store/coins"), 0);

        _identity->setCurrent(std::nullopt);
        _identity->setCurrent(std::nullopt);
        QTest::qWait(50);
        QCOMPARE(coins.count(), 1);      // signed out once
        QCOMPARE(membership.count(), 2); // cleared twice

        // A new sign-in signs the coin notifier in and, with no account yet, asks for the status.
        _identity->setCurrent(_identity->byEmail["a@example.com"].user);
        // The coin count was 0 up to here, so 1 belongs to this sign-in.
        QTRY_COMPARE(requestsTo("/store/coins"), 1);
        QTRY_COMPARE(requestsTo("/store/subscription"), 1);
    }
};

// No window is needed: QCoreApplication supplies the event loop that sockets and timers run on.
QTEST_GUILESS_MAIN(TestShell)
#include "tst_shell.moc"

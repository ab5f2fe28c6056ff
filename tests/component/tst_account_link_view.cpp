// The account link view and the e-mail link dialog in a window: they load without a QML
// warning in every state, show the controller's rows, and their buttons reach the controller.

#include "InstalledTheme.h"
#include "LoopbackRedirect.h"
#include "QuickItems.h"
#include "QuickViews.h"
#include "RecordingUrlLauncher.h"
#include "Screenshots.h"
#include "TestSupport.h"
#include "auth/MemoryIdentityProvider.h"
#include "platform/Platform.h"
#include "providers/AuthProvider.h"
#include "screens/EmailLinkDialog.h"
#include "services/ApiService.h"
#include "services/AuthService.h"
#include "services/Dialogs.h"
#include "services/MessageBars.h"
#include "services/Navigator.h"
#include "services/oauth/OAuthSignIns.h"
#include "theme/Fonts.h"
#include "transport/ScriptedHttpServer.h"
#include "transport/TaskRunner.h"
#include "utils/AppPaths.h"

#include <QColor>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

namespace {

using QuickItems::emitClicked;
using QuickItems::firstVisibleNamed;
using QuickItems::visibleTexts;

// The first udid is 35 characters long and is expected on screen as its first 24 plus an ellipsis;
// "fp-old" is short enough to appear whole. Of the linked_at times only the date part is expected.
const QByteArray kFullAccount = R"({
    "providers": ["google", "email"],
    "minecraft": {"main": {"mc_name": "Steve", "mc_uuid": "1", "linked_at": "2024-05-03T01:05:00Z"}},
    "discord": {"name": "d", "global_name": "ディスコ", "linked_at": "2024-06-01T00:00:00Z"},
    "devices": {"active": [{"udid": "fp-0123456789abcdef0123456789abcdef", "platform": "windows"}],
                "history": [{"udid": "fp-old", "platform": "android"}]}
})";

} // namespace

// Each test gets a fresh chain of identity, registry, server, API, auth service and state. The
// tests change what the identity and the server answer, then look up items by object name in the
// shown window.
class TestAccountLinkView : public QObject
{
    Q_OBJECT

private:
    // Shared by the tests of the run; init points the preferences at it again before anything else
    // is built.
    QTemporaryDir _prefs;
    std::unique_ptr<InstalledTheme> _theme;
    // The registry is given only a raw pointer to this object, so it is created first and released
    // last.
    std::unique_ptr<MemoryIdentityProvider> _identity;
    std::unique_ptr<PlatformRegistry> _registry;
    std::unique_ptr<ScriptedHttpServer> _server;
    std::unique_ptr<ApiService> _api;
    std::unique_ptr<AuthService> _auth;
    std::unique_ptr<AuthProvider> _state;
    std::unique_ptr<Dialogs> _dialogs;
    std::unique_ptr<Navigator> _navigator;
    // The body served for /account/me. The handler reads it when a request arrives, so a test may
    // change it while a view is open. init does not reset it: set it before refreshing the
    // account.
    QByteArray _me;

    // The root item is resized to the window, so the requested width is the width the screen lays
    // itself out in.
    std::unique_ptr<QQuickView> show(const QByteArray &qml, QSize size)
    {
        return QuickViews::showDocument(qml, size, QQuickView::SizeRootObjectToView);
    }

private slots:
    void initTestCase()
    {
        AppPaths::setAssetsDir(QStringLiteral(VELLIX_OUTPUT_DIR "/data/assets"));
        Fonts::load();
        // Built once for the whole run, so a mode chosen by one screenStates row stays in force
        // until another row sets it.
        _theme = std::make_unique<InstalledTheme>();
    }
    void cleanupTestCase() { _theme.reset(); }
    // The order follows the dependencies: the identity is registered and the registry installed
    // before the AuthService is built, and AuthProvider receives raw pointers to the auth and API
    // services made just before it.
    void init()
    {
        TestSupport::isolatePreferences(_prefs);
        _identity = std::make_unique<MemoryIdentityProvider>();
        _registry = std::make_unique<PlatformRegistry>();
        _registry->add(QStringLiteral("firebase_auth"), _identity.get());
        Platform::setRegistry(_registry.get());
        _server = std::make_unique<ScriptedHttpServer>();
        QVERIFY(_server->listen());
        _server->setHandler([this](const ScriptedRequest &r) {
            if (r.target == "/auth/sync")
                return ScriptedAnswer::json(200, R"({"account_id": 7})");
            if (r.target == "/account/me")
                return ScriptedAnswer::json(200, _me);
            // Any other path is refused, so a test that triggers a further request meets an error
            // answer instead of a silent success.
            return ScriptedAnswer::json(404, R"({"error": "not_found"})");
        });
        _api = std::make_unique<ApiService>(_server->baseUrl(), std::chrono::milliseconds(3000));
        _auth = std::make_unique<AuthService>();
        _state = std::make_unique<AuthProvider>(_auth.get(), _api.get());
        AuthProvider::setInstance(_state.get());
        _dialogs.reset(new Dialogs(nullptr));
        Dialogs::setInstance(_dialogs.get());
        _navigator.reset(new Navigator(nullptr));
        Navigator::setInstance(_navigator.get());
        // The message bars are one object for the whole process; a message left by an earlier test
        // would falsify the later checks of current().
        MessageBars::instance()->clear();
    }
    // The global pointers are cleared first, so that nothing can reach an object through them
    // while it is being destroyed. The objects then go in reverse order of creation, users before
    // what they use.
    void cleanup()
    {
        MessageBars::instance()->clear();
        Navigator::setInstance(nullptr);
        Dialogs::setInstance(nullptr);
        AuthProvider::setInstance(nullptr);
        Platform::setRegistry(nullptr);
        _navigator.reset();
        _dialogs.reset();
        _state.reset();
        _auth.reset();
        _api.reset();
        _server.reset();
        _registry.reset();
        _identity.reset();
    }

    // The two counts are of visible rowLink and rowUnlink items over the whole screen, so adding a
    // row or changing when a button shows means adjusting them here.
    void screenStates_data()
    {
        QTest::addColumn<QByteArray>("me"); // empty: no account record
        QTest::addColumn<bool>("anonymous");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("linkButtons");
        QTest::addColumn<int>("unlinkButtons");
        // A user is signed in here too, but no account record has been loaded: the screen has to
        // show its progress item and no list.
        QTest::newRow("no account") << QByteArray() << false << false << 1280 << QStringList{} << 0 << 0;
        QTest::newRow("anonymous, narrow") << QByteArray(R"({"providers": ["anonymous"]})") << true << false
                                           << 420 << QStringList{"ログイン方法",
                                                                 "匿名",
                                                                 "端末変更時にデータを引き継げません",
                                                                 "マイクラアカウント",
                                                                 "Discordアカウント",
                                                                 "現在の端末"}
                                           << 6 << 0;
        // This row expects the confirmation mail notice although both sign-in methods are in the
        // record, and a history heading because the record lists a past device.
        QTest::newRow("everything linked, wide, dark")
            << kFullAccount << false << true << 1280
            << QStringList{"確認メール未対応（受信箱をご確認ください）",
                           "Steve",
                           "メインアカウント / 連携日: 2024-05-03",
                           "ディスコ",
                           "連携日: 2024-06-01",
                           "fp-0123456789abcdef01234…",
                           "過去の端末",
                           "fp-old"}
            << 2 << 2;
    }
    void screenStates()
    {
        QFETCH(QByteArray, me);
        QFETCH(bool, anonymous);
        QFETCH(bool, dark);
        QFETCH(int, width);
        QFETCH(QStringList, texts);
        QFETCH(int, linkButtons);
        QFETCH(int, unlinkButtons);
        _theme->provider.setThemeMode(dark ? ThemeProvider::ThemeMode::Dark
                                           : ThemeProvider::ThemeMode::Light);
        // Set before the view is created, so the screen meets the right user from its first
        // binding on.
        _identity->setCurrent(
            anonymous ? IdentityUser{"uid-anon", {}, false, true, {}}
                      : IdentityUser{"uid-g", "g@example.com", false, false, {"google.com", "password"}});
        // Capturing starts before the view exists, and the inner block destroys the view before
        // the log is read. Warnings from loading and from teardown are therefore both caught.
        TestSupport::LogCapture log;
        {
            auto view = show("import QtQuick\nimport Zelora\nAccountLinkScreen {}\n", QSize(width, 720));
            QVERIFY(view);
            QQuickItem *root = view->rootObject();
            QVERIFY(visibleTexts(root).contains(QStringLiteral("アカウント連携")));
            QVERIFY(firstVisibleNamed(root, QStringLiteral("appBarBack")));
            if (me.isEmpty()) {
                QVERIFY(firstVisibleNamed(root, QStringLiteral("accountProgress")));
                QVERIFY(!firstVisibleNamed(root, QStringLiteral("accountLinkList")));
                // Lets the event loop run a little, so that a warning raised after loading still
                // reaches the log.
                QTest::qWait(50);
            } else {
                // The record arrives while the screen is open: it is drawn from the state.
                QVERIFY(firstVisibleNamed(root, QStringLiteral("accountProgress")));
                _me = me;
                // Runs the refresh to its end, so a failed request is reported here and not as a
                // list that fails to appear.
                QVERIFY(!runTask(done(_state->refreshAccount())).error);
                QTRY_VERIFY(firstVisibleNamed(root, QStringLiteral("accountLinkList")));
                QVERIFY(!firstVisibleNamed(root, QStringLiteral("accountProgress")));
                const QStringList onView = visibleTexts(root);
                for (const QString &t : texts)
                    QVERIFY2(onView.contains(t), qPrintable(t));
                int links = 0;
                int unlinks = 0;
                QuickItems::forEach(root, [&](QQuickItem *i) {
                    // A comparison adds 0 or 1. Visibility is part of it because a row may hold a
                    // button it currently hides.
                    links += i->objectName() == QLatin1String("rowLink") && i->isVisible();
                    unlinks += i->objectName() == QLatin1String("rowUnlink") && i->isVisible();
                });
                QCOMPARE(links, linkButtons);
                QCOMPARE(unlinks, unlinkButtons);
                Screenshots::keep(view.get(), QStringLiteral("account-link-")
                                                  + QString::fromUtf8(QTest::currentDataTag()));
                // At most 720 wide, centred.
                QQuickItem *section = firstVisibleNamed(root, QStringLiteral("section_signIn"));
                QVERIFY(section);
                QVERIFY(section->width() <= 720);
                const QPointF at = section->mapToScene(QPointF(0, 0));
                // Twice the left edge plus the width equals the window width when centred: a 720
                // wide section in a 1280 window starts at 280, and 560 + 720 - 1280 = 0. The
                // tolerance of 2 allows the left edge to be off by one pixel.
                QVERIFY(qAbs(at.x() * 2 + section->width() - width) <= 2);
            }
        }
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
    }

    void unlinkButtonAsksFirst()
    {
        _identity->setCurrent(IdentityUser{"uid-g", "g@example.com", true, false, {"google.com"}});
        _me = kFullAccount;
        // The record is loaded before the view is made, so the rows can be looked up directly
        // without waiting for them.
        QVERIFY(!runTask(done(_state->refreshAccount())).error);
        auto view = show("import QtQuick\nimport Zelora\nAccountLinkScreen {}\n", QSize(1280, 720));
        QVERIFY(view);
        // The check mark takes the row's colour.
        QQuickItem *google = firstVisibleNamed(view->rootObject(), QStringLiteral("row_provider_google"));
        QVERIFY(google);
        QCOMPARE(firstVisibleNamed(google, QStringLiteral("rowMark"))->property("color").value<QColor>(),
                 QColor(0x4C, 0xAF, 0x50));
        QQuickItem *row = firstVisibleNamed(view->rootObject(), QStringLiteral("row_minecraft_main"));
        QVERIFY(row);
        // Searched for inside the row, because the button's object name is the same in other rows
        // and a search from the root could return another row's button.
        emitClicked(firstVisibleNamed(row, QStringLiteral("rowUnlink")));
        // Checked without waiting: the question has to be open by the time the click handler
        // returns.
        QCOMPARE(_dialogs->kind(), int(Dialogs::Confirm));
        QCOMPARE(_dialogs->title(), QStringLiteral("マイクラ連携を解除"));
        // Declining settles the pending question, so the code waiting for the answer is not left
        // hanging when cleanup destroys the dialogs.
        _dialogs->answerCurrent(false);
    }

    // A Google link waits in the browser with a visible state on this screen; Escape ends the
    // wait at once (the loopback port closes) without an error bar and leaves the screen open.
    void escapeEndsTheBrowserWait()
    {
        // Notes the addresses it is asked to open, which lets the test read the authorization
        // address without a browser.
        RecordingUrlLauncher browser;
        _registry->add(QStringLiteral("url_launcher"), &browser);
        DesktopOAuthFlow::Settings settings = OAuthSignIns::desktopGoogleSettings({});
        // Port 0 lets the system choose a free port, so another program's use of a fixed one
        // cannot fail the test. The port actually taken is learned from the opened address.
        settings.port = 0;
        // The state holds a raw pointer to the auth service, so it goes before that service is
        // replaced. The new state must then be installed as the instance again, since the old
        // pointer no longer refers to a live object.
        _state.reset();
        _auth = std::make_unique<AuthService>(std::make_unique<DesktopOAuthFlow>(settings), nullptr);
        _state = std::make_unique<AuthProvider>(_auth.get(), _api.get());
        AuthProvider::setInstance(_state.get());
        _identity->setCurrent(IdentityUser{"uid-e", "e@example.com", true, false, {"password"}});
        _me = R"({"providers": ["email"]})";
        QVERIFY(!runTask(done(_state->refreshAccount())).error);
        TestSupport::LogCapture log;
        {
            auto view = show("import QtQuick\nimport Zelora\nAccountLinkScreen {}\n", QSize(1280, 720));
            QVERIFY(view);
            view->requestActivate();
            // Keyboard focus and shortcuts depend on the window being active; without this wait
            // the Escape below could go unhandled.
            QVERIFY(QTest::qWaitForWindowActive(view.get()));
            QQuickItem *root = view->rootObject();
            QQuickItem *row = firstVisibleNamed(root, QStringLiteral("row_provider_google"));
            QVERIFY(row);
            // Shows that the wait state is absent beforehand, so its later appearance is due to
            // the click.
            QVERIFY(!firstVisibleNamed(root, QStringLiteral("browserWait")));
            emitClicked(firstVisibleNamed(row, QStringLiteral("rowLink")));
            QTRY_COMPARE(browser.opened.size(), 1);
            QTRY_VERIFY(firstVisibleNamed(root, QStringLiteral("browserWait")));
            QVERIFY(visibleTexts(root).contains(QStringLiteral("ブラウザでログインを完了してください")));
            QVERIFY(firstVisibleNamed(root, QStringLiteral("cancelBrowserWait")));
            Screenshots::keep(view.get(), QStringLiteral("account-link-browser-wait"));
            const QUrl authorization = browser.opened.first();
            const auto listening = [authorization] { return loopbackRedirectListening(authorization); };
            // Confirms that the port is open before Escape; otherwise the closed port afterwards
            // would prove nothing.
            QVERIFY(listening());

            QTest::keyClick(view.get(), Qt::Key_Escape);
            // Deliberately a plain check and not a retrying one: the port and the wait state must
            // be gone as soon as the key has been handled.
            QVERIFY(!listening());
            QVERIFY(!firstVisibleNamed(root, QStringLiteral("browserWait")));
            // Gives the ended sign-in time to report a late error before the message bar and the
            // log are checked for one.
            QTest::qWait(50);
            QCOMPARE(MessageBars::instance()->current(), QString());
            QCOMPARE(log.lines().filter(QStringLiteral("[error]")), QStringList());
            // The user still has just the password method, so the abandoned attempt linked
            // nothing.
            QCOMPARE(_identity->current->providerIds, QStringList{QStringLiteral("password")});
        }
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
    }

    void emailDialogInTheDialogFrame()
    {
        _identity->setCurrent(IdentityUser{"uid-g", "g@example.com", true, false, {"google.com"}});
        TestSupport::LogCapture log;
        {
            // Only the dialog host is loaded, without the account screen, so the dialog has to
            // work from the state passed to it.
            auto view = show("import QtQuick\nimport Zelora\nItem { DialogHost {} }\n", QSize(800, 720));
            QVERIFY(view);
            QObject screen;
            // The task is not awaited here: it waits on the form while the test fills it in, and
            // goes on once a valid form is submitted.
            auto running = linkEmailWithDialog(&screen, _state.get());
            // The dialog frame is a popup: it lives in the window's overlay, not under the root.
            QQuickItem *root = view->contentItem();
            QTRY_VERIFY(firstVisibleNamed(root, QStringLiteral("emailLinkTitle")));
            QVERIFY(visibleTexts(root).contains(QStringLiteral("メールアドレスと連携")));
            QVERIFY(visibleTexts(root).contains(QStringLiteral("パスワード（6文字以上）")));

            // An empty form stays open with both messages under their fields.
            emitClicked(firstVisibleNamed(root, QStringLiteral("emailLinkSubmit")));
            // Only the first message needs a retrying check; the second is expected to be there at
            // the same moment, which shows that both fields are validated in one pass.
            QTRY_VERIFY(visibleTexts(root).contains(QStringLiteral("メールアドレスを入力してください")));
            QVERIFY(visibleTexts(root).contains(QStringLiteral("パスワードは6文字以上で入力してください")));
            // The custom dialog is still the current one, so the rejected submit did not close it.
            QCOMPARE(_dialogs->kind(), int(Dialogs::Custom));

            // The password field hides what is typed.
            QQuickItem *password = firstVisibleNamed(root, QStringLiteral("emailLinkPassword"));
            QVERIFY(password);
            // The echo mode belongs to the inner text input, which the field exposes through its
            // "input" property.
            QCOMPARE(password->property("input").value<QQuickItem *>()->property("echoMode").toInt(),
                     2); // TextInput.Password
            firstVisibleNamed(root, QStringLiteral("emailLinkEmail"))
                ->setProperty("text", QStringLiteral(" n@example.com"));
            // Seven characters, which passes the minimum of six that the empty form was refused
            // for.
            password->setProperty("text", QStringLiteral("secret1"));
            emitClicked(firstVisibleNamed(root, QStringLiteral("emailLinkSubmit")));
            // The message marks the end of the linking, so the new address on the identity can be
            // compared right after it without a further wait.
            QTRY_COMPARE(
                MessageBars::instance()->current(),
                QStringLiteral("確認メールを送信しました。メール内のリンクから認証を完了してください"));
            QCOMPARE(_identity->current->email, QStringLiteral("n@example.com"));
            // Retried because the popup may take a few turns of the event loop to disappear after
            // the link has succeeded.
            QTRY_VERIFY(!firstVisibleNamed(root, QStringLiteral("emailLinkTitle")));
        }
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
    }
};

// These tests open real windows and load fonts, so unlike a guiless test they need the GUI
// application object this macro creates.
QTEST_MAIN(TestAccountLinkView)
#include "tst_account_link_view.moc"

// The join guide, rules, commands, contact and web page views: they load without a QML
// warning, show what their controllers hold, open their links outside, and the slime page's
// token reaches only the page's own first request in a real web view.

#include "HostApp.h"
#include "InstalledTheme.h"
#include "QuickItems.h"
#include "QuickViews.h"
#include "RecordingUrlLauncher.h"
#include "TestSupport.h"
#include "auth/MemoryIdentityProvider.h"
#include "constants.h"
#include "platform/Platform.h"
#include "platform/PlatformInterfaces.h"
#include "screens/SlimechunkViewer.h"
#include "services/AuthService.h"
#include "transport/ScriptedHttpServer.h"
#include "utils/AppPaths.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWebEngineProfile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {

using QuickItems::allNamed;
using QuickItems::emitClicked;
using QuickItems::findNamed;
using QuickItems::onlyVisibleNamed;
using QuickItems::visibleTexts;

ScriptedAnswer htmlAnswer(const QByteArray &html)
{
    ScriptedAnswer a = ScriptedAnswer::json(200, html);
    a.contentType = "text/html";
    return a;
}

// A loopback port that nothing listens on: taken, then given back.
quint16 closedPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

QCoro::Task<QString> answerToken(QString token)
{
    co_return token;
}

// Hands out "tok-1", "tok-2", ... and records whether each call forced a refresh.
struct ScriptedTokens
{
    QList<bool> forced;
    SlimechunkViewer::TokenSource source()
    {
        return [this](bool force) {
            forced << force;
            return answerToken(QStringLiteral("tok-%1").arg(forced.size()));
        };
    }
};

} // namespace

class TestGuideViews : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir _prefs;
    RecordingUrlLauncher _launcher;
    PlatformRegistry _registry;
    std::unique_ptr<InstalledTheme> _theme;

    // Where the program finds the modules with plug-ins of their own (Zelora.Web).
    static QString pluginImportDir() { return QStringLiteral(VELLIX_OUTPUT_DIR "/data/qml"); }

    std::unique_ptr<QQuickView> load(const QString &screen, const QVariantMap &properties = {})
    {
        auto view = std::make_unique<QQuickView>();
        QuickViews::open(*view, QUrl(QStringLiteral("qrc:/Zelora/qml/%1.qml").arg(screen)), QSize(1280, 720),
                         properties, {pluginImportDir()});
        return view;
    }

private slots:
    void initTestCase()
    {
        TestSupport::isolatePreferences(_prefs);
        AppPaths::setAssetsDir(QStringLiteral(VELLIX_OUTPUT_DIR "/data/assets"));
        _registry.add(QStringLiteral("url_launcher"), &_launcher);
        Platform::setRegistry(&_registry);
        _theme = std::make_unique<InstalledTheme>();
    }
    void cleanupTestCase()
    {
        Platform::setRegistry(nullptr);
        _theme.reset();
    }
    void init() { _launcher.opened.clear(); }

    void viewsLoadCleanly_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QVariantMap>("properties");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("makesWebView");
        QTest::newRow("join, required")
            << "screens/JoinServerScreen" << QVariantMap{{"linkRequired", true}} << "サーバーに参加" << false;
        QTest::newRow("join") << "screens/JoinServerScreen" << QVariantMap{} << "サーバーに参加" << false;
        QTest::newRow("rules") << "screens/RulesScreen" << QVariantMap{} << "サーバールール" << false;
        QTest::newRow("commands") << "screens/CommandsScreen" << QVariantMap{} << "コマンド" << false;
        QTest::newRow("contact") << "screens/ContactScreen" << QVariantMap{} << "お問い合わせ" << false;
        QTest::newRow("web page, title as passed")
            << "screens/WebViewScreen"
            << QVariantMap{{"title", "ガイド  ブック！"}, {"url", "http://127.0.0.1:1/"}}
            << "ガイド  ブック！" << true;
        QTest::newRow("map") << "screens/MapScreen" << QVariantMap{} << "マップ" << true;
    }
    void viewsLoadCleanly()
    {
        QFETCH(QString, screen);
        QFETCH(QVariantMap, properties);
        QFETCH(QString, title);
        QFETCH(bool, makesWebView);
        TestSupport::LogCapture log;
        {
            auto view = load(screen, properties);
            QCOMPARE(view->status(), QQuickView::Ready);
            QVERIFY(QTest::qWaitForWindowExposed(view.get()));
            QVERIFY(visibleTexts(view->rootObject()).contains(title));
            if (makesWebView)
                QTRY_VERIFY(findNamed(view->rootObject(), QStringLiteral("webView")));
            else
                QTest::qWait(50);
        }
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
        // The web engine, loaded by the first web page, finds the process prepared for it.
        QVERIFY(!log.contains(QStringLiteral("initialized from a plugin")));
    }

    void joinGuideForms_data()
    {
        QTest::addColumn<bool>("required");
        QTest::newRow("required") << true;
        QTest::newRow("ordinary") << false;
    }
    void joinGuideForms()
    {
        QFETCH(bool, required);
        auto view = load(QStringLiteral("screens/JoinServerScreen"), {{"linkRequired", required}});
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QQuickItem *root = view->rootObject();
        QCOMPARE(findNamed(root, "signOutAction")->isVisible(), required);
        QCOMPARE(findNamed(root, "appBarBack")->isVisible(), !required);

        // The edition switches the hint and the steps at once.
        QQuickItem *hint = onlyVisibleNamed(root, "editionHint");
        QVERIFY(QuickItems::shownText(hint).startsWith(QStringLiteral("↑ パソコンから")));
        QVERIFY(visibleTexts(root).contains(QStringLiteral("マルチプレイを選択")));
        QQuickItem *editions = onlyVisibleNamed(root, "editionSelector");
        QuickItems::click(view.get(), editions, 0.75);
        QVERIFY(QuickItems::shownText(hint).startsWith(QStringLiteral("↑ スマートフォン")));
        QVERIFY(visibleTexts(root).contains(QStringLiteral("フレンド申請を送信")));
        QVERIFY(!visibleTexts(root).contains(QStringLiteral("マルチプレイを選択")));

        // Letters become capitals in the field as they are typed.
        auto *field = onlyVisibleNamed(root, "codeField");
        field->forceActiveFocus();
        for (char c : QByteArray("ab1c"))
            QTest::keyClick(view.get(), c);
        QCOMPARE(field->property("text").toString(), QStringLiteral("AB1C"));
    }

    void commandsPageShowsEveryEntry()
    {
        auto view = load(QStringLiteral("screens/CommandsScreen"));
        QQuickItem *root = view->rootObject();
        const auto groups = allNamed(root, "commandGroup");
        QCOMPARE(groups.size(), 9);
        QCOMPARE(allNamed(root, "commandEntry").size(), 32);
        // The first group has no title and is a plain raised card; the titled ones are flat.
        QCOMPARE(groups.first()->property("titled").toBool(), false);
        QVERIFY(groups.first()->property("elevation").toInt() > 0);
        for (int i = 1; i < groups.size(); ++i)
            QCOMPARE(groups[i]->property("elevation").toInt(), 0);
        emitClicked(onlyVisibleNamed(root, "commandsOfficialButton"));
        QCOMPARE(_launcher.opened, QList<QUrl>{QUrl(QString::fromUtf8(constants::websiteUrl) + "/command")});
    }

    void linksOpenOutside_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("address");
        const QString site = QString::fromUtf8(constants::websiteUrl);
        QTest::newRow("rules") << "screens/RulesScreen"
                               << "rulesOfficialButton" << site + "/rule/";
        QTest::newRow("help") << "screens/RulesScreen"
                              << "rulesHelpButton" << site + "/faq/";
        QTest::newRow("discord") << "screens/ContactScreen"
                                 << "discordButton" << QString::fromUtf8(constants::discordInviteUrl);
    }
    void linksOpenOutside()
    {
        QFETCH(QString, screen);
        QFETCH(QString, button);
        QFETCH(QString, address);
        auto view = load(screen);
        emitClicked(onlyVisibleNamed(view->rootObject(), button));
        QCOMPARE(_launcher.opened, QList<QUrl>{QUrl(address)});
    }

    void slimeFailureView()
    {
        // No identity service at all: the token cannot be had.
        TestSupport::LogCapture log;
        {
            auto view = load(QStringLiteral("screens/SlimechunkViewer"));
            QQuickItem *root = view->rootObject();
            QTRY_VERIFY(findNamed(root, "failedView")->isVisible());
            QVERIFY(visibleTexts(root).contains(QStringLiteral("認証情報を取得できませんでした")));
            emitClicked(onlyVisibleNamed(root, "retryButton"));
            QTRY_VERIFY(findNamed(root, "failedView")->isVisible());
            QVERIFY(!findNamed(root, "webView"));
        }
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
    }

    void slimePageOpensWithTheToken()
    {
        // A signed-in user: the view's controller gets a token from the identity service, and
        // the web view it makes is pointed at the page only once the token is on that view's
        // own profile.
        MemoryIdentityProvider identity;
        identity.current = IdentityUser{"uid-a", "a@example.com", true, false, {"password"}};
        PlatformRegistry registry;
        QVERIFY(registry.add(QStringLiteral("firebase_auth"), &identity));
        Platform::setRegistry(&registry);
        ScriptedHttpServer backend;
        QVERIFY(backend.listen());
        backend.setHandler([](const ScriptedRequest &) { return htmlAnswer("<p>slime</p>"); });
        TestSupport::LogCapture log;
        {
            SlimechunkViewer viewer([](bool force) { return AuthService::instance().getIdToken(force); },
                                    QUrl(backend.baseUrl()));
            auto view = load(QStringLiteral("screens/SlimechunkViewer"),
                             {{"controller", QVariant::fromValue<QObject *>(&viewer)}});
            QCOMPARE(view->status(), QQuickView::Ready);
            QQuickItem *root = view->rootObject();
            QTRY_VERIFY(findNamed(root, "webView"));
            QCOMPARE(findNamed(root, "webView")->property("url").toUrl(),
                     QUrl(backend.baseUrl() + "/slime.php"));
            QTRY_VERIFY_WITH_TIMEOUT(!backend.requests().isEmpty(), 20000);
            QVERIFY(backend.requests().first().header("Authorization").startsWith("Bearer "));
            QVERIFY(!findNamed(root, "failedView")->isVisible());
        }
        Platform::setRegistry(&_registry);
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
        QVERIFY(!log.contains(QStringLiteral("refused")));
    }

    // The backend is down: the page cannot load. The screen shows its own error state, never the
    // engine's page, and "再試行" starts again with a fresh token.
    void slimePageThatDoesNotLoad()
    {
        const quint16 port = closedPort();
        QVERIFY(port != 0);
        ScriptedTokens tokens;
        SlimechunkViewer viewer(tokens.source(), QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
        TestSupport::LogCapture log;
        {
            auto view = load(QStringLiteral("screens/SlimechunkViewer"),
                             {{"controller", QVariant::fromValue<QObject *>(&viewer)}});
            QQuickItem *root = view->rootObject();
            QTRY_VERIFY_WITH_TIMEOUT(findNamed(root, "failedView")->isVisible(), 20000);
            QVERIFY(visibleTexts(root).contains(QStringLiteral("ページを読み込めませんでした")));
            QVERIFY(!onlyVisibleNamed(root, "webView"));
            QVERIFY(!findNamed(root, "tokenIndicator")->isVisible());
            QCOMPARE(tokens.forced, QList<bool>{false});

            // The backend is back.
            ScriptedHttpServer backend;
            QVERIFY(backend.listen(port));
            backend.setHandler([](const ScriptedRequest &) { return htmlAnswer("<p>slime</p>"); });
            emitClicked(onlyVisibleNamed(root, "retryButton"));
            QTRY_VERIFY_WITH_TIMEOUT(!backend.requests().isEmpty(), 20000);
            QCOMPARE(backend.requests().first().header("Authorization"), QByteArray("Bearer tok-2"));
            QTRY_VERIFY(onlyVisibleNamed(root, "webView"));
            QVERIFY(!findNamed(root, "failedView")->isVisible());
            QCOMPARE(tokens.forced, (QList<bool>{false, true}));
        }
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
    }

    // The web page screen: an address it refuses, and one whose server does not answer, each
    // show the error state instead of a spinner or the engine's page; "再試行" loads again.
    void webPageFailures()
    {
        TestSupport::LogCapture log;
        {
            auto view = load(QStringLiteral("screens/WebViewScreen"),
                             {{"title", "ガイド"}, {"url", "file:///etc/passwd"}});
            QQuickItem *root = view->rootObject();
            QVERIFY(QTest::qWaitForWindowExposed(view.get()));
            QVERIFY(onlyVisibleNamed(root, "refusedView"));
            QVERIFY(visibleTexts(root).contains(QStringLiteral("このページは開けません")));
            QVERIFY(!onlyVisibleNamed(root, "webPageIndicator"));
            emitClicked(onlyVisibleNamed(root, "retryButton"));
            QVERIFY(onlyVisibleNamed(root, "refusedView"));
            QTest::qWait(100);
            QVERIFY(!findNamed(root, "webView"));
        }
        const quint16 port = closedPort();
        QVERIFY(port != 0);
        {
            const QString address = QStringLiteral("http://127.0.0.1:%1/guide").arg(port);
            auto view =
                load(QStringLiteral("screens/WebViewScreen"), {{"title", "ガイド"}, {"url", address}});
            QQuickItem *root = view->rootObject();
            QTRY_VERIFY_WITH_TIMEOUT(onlyVisibleNamed(root, "failedView"), 20000);
            QVERIFY(visibleTexts(root).contains(QStringLiteral("ページを読み込めませんでした")));
            QVERIFY(!onlyVisibleNamed(root, "webView"));
            QVERIFY(!onlyVisibleNamed(root, "webPageIndicator"));
            // The engine's own error page stays off.
            QObject *settings = findNamed(root, "webView")->property("settings").value<QObject *>();
            QCOMPARE(settings->property("errorPageEnabled").toBool(), false);

            ScriptedHttpServer site;
            QVERIFY(site.listen(port));
            site.setHandler(
                [](const ScriptedRequest &) { return htmlAnswer("<title>guide</title><p>ok</p>"); });
            emitClicked(onlyVisibleNamed(root, "retryButton"));
            QTRY_VERIFY_WITH_TIMEOUT(onlyVisibleNamed(root, "webView"), 20000);
            QTRY_COMPARE_WITH_TIMEOUT(findNamed(root, "webView")->property("title").toString(),
                                      QStringLiteral("guide"), 20000);
            QVERIFY(!findNamed(root, "failedView")->isVisible());
            QCOMPARE(site.requests().first().target, QByteArray("/guide"));
        }
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
    }

    // Keys the page does not use come back to the screen even while the page has the focus:
    // Escape goes up to whatever closes the screen (the navigator's stack); where nothing
    // takes it (as in the map section), the focus leaves the page. F5 loads the page again.
    void keysLeaveThePage_data()
    {
        QTest::addColumn<bool>("closes"); // something above the screen takes Escape
        QTest::newRow("pushed screen") << true;
        QTest::newRow("nothing to close") << false;
    }
    void keysLeaveThePage()
    {
        QFETCH(bool, closes);
        ScriptedHttpServer site;
        QVERIFY(site.listen());
        site.setHandler(
            [](const ScriptedRequest &) { return htmlAnswer("<title>ready</title><p>page</p>"); });
        const QByteArray qml = "import QtQuick\nimport Zelora\n"
                               "FocusScope { id: root; width: 800; height: 600\n"
                               "  property int escapes: 0\n"
                               + QByteArray(closes ? "  Keys.onEscapePressed: root.escapes++\n" : "")
                               + "  WebViewScreen { anchors.fill: parent; focus: true; title: \"ガイド\"\n"
                                 "    url: \""
                               + site.baseUrl().toUtf8() + "/page\" } }\n";
        TestSupport::LogCapture log;
        {
            auto view = QuickViews::showDocument(qml, QSize(800, 600), QQuickView::SizeViewToRootObject);
            QVERIFY(view);
            QQuickItem *root = view->rootObject();
            QTRY_VERIFY_WITH_TIMEOUT(findNamed(root, "webView"), 20000);
            QQuickItem *web = findNamed(root, "webView");
            QTRY_COMPARE_WITH_TIMEOUT(web->property("title").toString(), QStringLiteral("ready"), 20000);
            const auto focusInPage = [&] {
                QQuickItem *focused = view->activeFocusItem();
                return focused && (focused == web || web->isAncestorOf(focused));
            };
            QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(400, 300));
            QTRY_VERIFY(focusInPage());

            // F5 loads the page again, whether or not the page saw it first.
            QTest::keyClick(view.get(), Qt::Key_F5);
            QTRY_VERIFY_WITH_TIMEOUT(site.requests().size() >= 2, 20000);
            QTRY_COMPARE_WITH_TIMEOUT(web->property("title").toString(), QStringLiteral("ready"), 20000);

            QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(400, 300));
            QTRY_VERIFY(focusInPage());
            QTest::keyClick(view.get(), Qt::Key_Escape);
            if (closes) {
                QTRY_COMPARE(root->property("escapes").toInt(), 1);
            } else {
                // Back to the screen's own controls, before the page in the Tab order.
                QTRY_COMPARE(view->activeFocusItem(), findNamed(root, "appBarBack"));
            }
        }
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
    }

    // The backend answers the page with a redirect. The web engine keeps the token header on
    // every hop of that navigation, so a hop to another origin is stopped and loaded afresh:
    // the token never leaves the backend's origin, and the user still lands on the target.
    void slimeTokenStaysOffRedirects_data()
    {
        // Backend answers "<path> <status> <location>"; {other} is a second origin on this
        // machine, {localhost} the backend under the name localhost.
        QTest::addColumn<QStringList>("hops");
        QTest::newRow("302 to another origin") << QStringList{"/slime.php 302 {other}/landing"};
        QTest::newRow("307 to another origin") << QStringList{"/slime.php 307 {other}/landing"};
        QTest::newRow("301 to another origin") << QStringList{"/slime.php 301 {other}/landing"};
        QTest::newRow("same origin, then another")
            << QStringList{"/slime.php 302 /next.php", "/next.php 307 {other}/landing"};
        QTest::newRow("localhost for 127.0.0.1") << QStringList{"/slime.php 302 {localhost}/landing"};
        QTest::newRow("same origin only") << QStringList{"/slime.php 302 /landing"};
    }
    void slimeTokenStaysOffRedirects()
    {
        QFETCH(QStringList, hops);
        ScriptedHttpServer other;
        QVERIFY(other.listen());
        ScriptedHttpServer backend;
        QVERIFY(backend.listen());
        const QString localhost =
            backend.baseUrl().replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
        QHash<QByteArray, std::pair<int, QByteArray>> redirects;
        for (QString hop : hops) {
            hop.replace(QStringLiteral("{other}"), other.baseUrl())
                .replace(QStringLiteral("{localhost}"), localhost);
            const QStringList w = hop.split(' ');
            redirects.insert(w[0].toUtf8(), {w[1].toInt(), w[2].toUtf8()});
        }
        const auto serve = [redirects](const ScriptedRequest &r) {
            const auto it = redirects.find(r.target);
            if (it == redirects.end())
                return htmlAnswer("<title>landing</title><p>here</p>");
            ScriptedAnswer a = ScriptedAnswer::json(it->first, {});
            a.contentType = "text/html";
            a.headers = {{"Location", it->second}};
            return a;
        };
        backend.setHandler(serve);
        other.setHandler(serve);

        ScriptedTokens tokens;
        SlimechunkViewer viewer(tokens.source(), QUrl(backend.baseUrl()));
        TestSupport::LogCapture log;
        {
            auto view = load(QStringLiteral("screens/SlimechunkViewer"),
                             {{"controller", QVariant::fromValue<QObject *>(&viewer)}});
            QQuickItem *root = view->rootObject();
            QTRY_VERIFY_WITH_TIMEOUT(findNamed(root, "webView"), 20000);
            QQuickItem *web = findNamed(root, "webView");
            QTRY_COMPARE_WITH_TIMEOUT(web->property("title").toString(), QStringLiteral("landing"), 20000);
            QVERIFY(!findNamed(root, "failedView")->isVisible());
            QVERIFY(web->property("url").toString().endsWith(QStringLiteral("/landing")));
        }
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));

        QCOMPARE(backend.requests().first().target, QByteArray("/slime.php"));
        QCOMPARE(backend.requests().first().header("Authorization"), QByteArray("Bearer tok-1"));
        const QByteArray backendHost = QUrl(backend.baseUrl()).authority().toUtf8();
        // The page and its same-origin hops only.
        for (const auto &r : backend.requests())
            if (!r.header("Authorization").isEmpty())
                QCOMPARE(r.header("Host"), backendHost);
        for (const auto &r : other.requests())
            QVERIFY2(r.header("Authorization").isEmpty(), r.target.constData());
        QCOMPARE(tokens.forced, QList<bool>{false});
    }

    void slimeTokenReachesOnlyThePageRequest()
    {
        // The page loads a script of its own and an image from another origin.
        ScriptedHttpServer other;
        QVERIFY(other.listen());
        other.setHandler([](const ScriptedRequest &) {
            ScriptedAnswer a = ScriptedAnswer::json(200, "x");
            a.contentType = "image/png";
            return a;
        });
        ScriptedHttpServer backend;
        QVERIFY(backend.listen());
        const QByteArray html = "<html><body><script src=\"/slime.js\"></script><img src=\""
                                + other.baseUrl().toUtf8()
                                + "/pic.png\"><a id=\"again\" href=\"/slime.php\">again</a></body></html>";
        backend.setHandler([html](const ScriptedRequest &r) {
            ScriptedAnswer a = ScriptedAnswer::json(
                200, r.target.startsWith("/slime.php") ? html : QByteArray("document.title='ok';"));
            a.contentType = r.target.startsWith("/slime.php") ? "text/html" : "text/javascript";
            return a;
        });

        SlimechunkViewer viewer([](bool) -> QCoro::Task<QString> { co_return QStringLiteral("tok-5ecret"); },
                                QUrl(backend.baseUrl()));
        QTRY_COMPARE(viewer.state(), SlimechunkViewer::Page);

        QQmlEngine engine;
        engine.addImportPath(pluginImportDir());
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport QtWebEngine\nimport Zelora.Web\n"
                          "Item { width: 400; height: 300; property alias view: web\n"
                          "  property alias authorizer: authorizer\n"
                          "  FirstRequestAuthorizer { id: authorizer }\n"
                          "  WebEngineView { id: web; anchors.fill: parent; profile: WebEngineProfile {} } }",
                          QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *web = root->property("view").value<QObject *>();
        auto *profile = web->property("profile").value<QObject *>();
        auto *authorizer = root->property("authorizer").value<QObject *>();

        // The web module takes only a view's own profile; what it refuses leaves the token to
        // the controller.
        QObject notAProfile;
        // Each refusal shows the error state; "再試行" fetches a new token.
        for (QObject *refused : {&notAProfile, static_cast<QObject *>(nullptr),
                                 static_cast<QObject *>(QQuickWebEngineProfile::defaultProfile())}) {
            QVERIFY(!viewer.attachProfile(refused, authorizer));
            QCOMPARE(viewer.state(), SlimechunkViewer::Failed);
            viewer.retry();
            QTRY_COMPARE(viewer.state(), SlimechunkViewer::Page);
        }
        QVERIFY(viewer.attachProfile(profile, authorizer));
        web->setProperty("url", viewer.pageUrl());

        QTRY_VERIFY_WITH_TIMEOUT(!other.requests().isEmpty(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(backend.requests().size() >= 2, 20000);
        QCOMPARE(backend.requests().first().target, QByteArray("/slime.php"));
        QCOMPARE(backend.requests().first().header("Authorization"), QByteArray("Bearer tok-5ecret"));
        for (int i = 1; i < backend.requests().size(); ++i)
            QVERIFY2(backend.requests()[i].header("Authorization").isEmpty(),
                     backend.requests()[i].target.constData());
        for (const auto &r : other.requests())
            QVERIFY(r.header("Authorization").isEmpty());

        // Loading the page again sends no token.
        QMetaObject::invokeMethod(web, "reload");
        QTRY_VERIFY_WITH_TIMEOUT(
            std::count_if(backend.requests().begin(), backend.requests().end(),
                          [](const ScriptedRequest &r) { return r.target == "/slime.php"; })
                >= 2,
            20000);
        for (int i = 1; i < backend.requests().size(); ++i)
            QVERIFY(backend.requests()[i].header("Authorization").isEmpty());
    }
};

int main(int argc, char **argv)
{
    // As the program does: the process is prepared for web views before the application object
    // exists; the web engine itself loads with the first web page.
    prepareForWebViews();
    QGuiApplication app(argc, argv);
    TestGuideViews test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_guide_views.moc"

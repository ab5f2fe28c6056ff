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
#include "transport/ScriptedHttpServer.h"
#include "utils/AppPaths.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWebEngineProfile>
#include <QTemporaryDir>
#include <QTest>

namespace {

using QuickItems::allNamed;
using QuickItems::emitClicked;
using QuickItems::findNamed;
using QuickItems::onlyVisibleNamed;
using QuickItems::visibleTexts;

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
                QTRY_VERIFY(onlyVisibleNamed(view->rootObject(), QStringLiteral("webView")));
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
        // A signed-in user: the view's controller gets a token, and the web view it makes is
        // pointed at the page only once the token is on that view's own profile.
        MemoryIdentityProvider identity;
        identity.current = IdentityUser{"uid-a", "a@example.com", true, false, {"password"}};
        PlatformRegistry registry;
        QVERIFY(registry.add(QStringLiteral("firebase_auth"), &identity));
        Platform::setRegistry(&registry);
        TestSupport::LogCapture log;
        {
            auto view = load(QStringLiteral("screens/SlimechunkViewer"));
            QCOMPARE(view->status(), QQuickView::Ready);
            QQuickItem *root = view->rootObject();
            QTRY_VERIFY(findNamed(root, "webView"));
            QVERIFY(!findNamed(root, "failedView")->isVisible());
            QCOMPARE(
                findNamed(root, "webView")->property("url").toUrl(),
                QUrl(QString::fromUtf8(constants::apiBaseUrl)).resolved(QUrl(QStringLiteral("/slime.php"))));
        }
        Platform::setRegistry(&_registry);
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
        QVERIFY(!log.contains(QStringLiteral("refused")));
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
        QVERIFY(!viewer.attachProfile(&notAProfile, authorizer));
        QVERIFY(!viewer.attachProfile(nullptr, authorizer));
        QVERIFY(!viewer.attachProfile(QQuickWebEngineProfile::defaultProfile(), authorizer));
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

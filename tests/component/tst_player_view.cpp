// The player page's view: what it shows for a linked and an anonymous account, in both
// brightnesses and at narrow and wide sizes, and what its controls do.

#include "InstalledTheme.h"
#include "QuickItems.h"
#include "QuickViews.h"
#include "Screenshots.h"
#include "TestSupport.h"
#include "providers/AppDataProvider.h"
#include "providers/SubscriptionProvider.h"
#include "services/Dialogs.h"
#include "services/ImageCache.h"
#include "signin/SignInStack.h"
#include "theme/Fonts.h"
#include "transport/TaskRunner.h"
#include "utils/AppPaths.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

namespace {
using QuickItems::click;
using QuickItems::findNamed;
using QuickItems::visibleTexts;

// A coroutine that finishes without awaiting anything and yields a default-constructed status. The
// function itself, not a result, is handed to SubscriptionProvider in page(), so the scripted
// server needs no answer for a membership.
QCoro::Task<SubscriptionStatus> noMembership()
{
    co_return SubscriptionStatus();
}
} // namespace

// One data-driven test runs the whole page once for each row. page() installs its local services
// as the global instances, does all its work in an inner block that owns the window, and takes the
// instances out again once the window is gone.
class TestPlayerView : public QObject
{
    Q_OBJECT

    QTemporaryDir _cache;

private slots:
    void initTestCase()
    {
        AppPaths::setAssetsDir(QStringLiteral(VELLIX_OUTPUT_DIR "/data/assets"));
        Fonts::load();
    }

    // Four of the eight combinations are enough to bring each pair of values together: wide and
    // narrow each meet light and dark, and both account kinds, and each brightness meets both
    // account kinds. The row names also end up in the screenshot names.
    void page_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("anonymous");
        QTest::newRow("wide light, linked") << 1280 << 720 << false << false;
        QTest::newRow("narrow dark, linked") << 420 << 800 << true << false;
        QTest::newRow("wide dark, anonymous") << 1280 << 720 << true << true;
        QTest::newRow("narrow light, anonymous") << 420 << 800 << false << true;
    }
    void page()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, dark);
        QFETCH(bool, anonymous);
        // Capture starts before the engine loads anything, so the check at the end covers loading
        // as well as the clicks.
        TestSupport::LogCapture log;
        SignInStack stack;
        AppPaths::setAssetsDir(QStringLiteral(VELLIX_OUTPUT_DIR "/data/assets"));
        ImageCache::instance()->setRootDir(_cache.path());
        stack.me = anonymous ? QByteArray(R"({"providers": ["anonymous"]})")
                             : QByteArray(R"({"providers": ["google"], "minecraft": {
                                   "main": {"mc_name": "Steve", "mc_uuid": "0001"},
                                   "sub": {"mc_name": "Alex", "mc_uuid": "0002"}}})");
        // Only the main account has a balance. A request for any other target gets the 404, which
        // is how the sub account's missing balance is played. The reply for the account is read
        // from stack.me at each request.
        stack.server.setHandler([&stack](const ScriptedRequest &r) {
            if (r.target == "/account/me")
                return ScriptedAnswer::json(200, stack.me);
            if (r.target == "/points/balance?target=main")
                return ScriptedAnswer::json(200, R"({"points": 1200})");
            return ScriptedAnswer::json(404, R"({"error": "target_not_linked", "message": "x"})");
        });
        // The account is refreshed before the providers and the window are made, so the page
        // starts with the account kind of this row. The handler and stack.me must be in place
        // first, since the refresh asks for them.
        stack.signIn(QStringLiteral("p@example.com"), true);
        (void)runTask(done(stack.authProvider->refreshAccount()));
        ApiService::setInstance(stack.api.get());
        InstalledTheme theme(dark ? ThemeProvider::ThemeMode::Dark : ThemeProvider::ThemeMode::Light);
        AppDataProvider appData;
        AppDataProvider::setInstance(&appData);
        SubscriptionProvider subscription(noMembership);
        SubscriptionProvider::setInstance(&subscription);
        Dialogs dialogs(nullptr);
        Dialogs::setInstance(&dialogs);
        {
            // The view lives in this block so that it is destroyed before the global instances are
            // cleared below. Bindings that read those instances would otherwise still be alive
            // when they become null.
            QQuickView view;
            QuickViews::open(view, QUrl(QStringLiteral("qrc:/Zelora/qml/screens/PlayerScreen.qml")),
                             QSize(width, height));
            QVERIFY2(view.status() == QQuickView::Ready, qPrintable(log.lines().join('\n')));
            QVERIFY(QTest::qWaitForWindowExposed(&view));
            QQuickItem *root = view.rootObject();

            // The card is looked up for a linked account too, so it stays in the item tree and
            // only its visibility follows the account.
            QCOMPARE(findNamed(root, QStringLiteral("saveCard"))->isVisible(), anonymous);
            if (!anonymous)
                QTRY_VERIFY(visibleTexts(root).contains(QStringLiteral("1200 pt")));
            Screenshots::keep(&view, QStringLiteral("player-") + QString::fromUtf8(QTest::currentDataTag()));
            for (const char *label : {"プレイヤー", "メイン", "サブ", "プロフィールカード", "アカウント連携",
                                      "スライムチャンク", "テーマ", "表示モード", "自動", "ライト", "ダーク"})
                QVERIFY2(visibleTexts(root).contains(QString::fromUtf8(label)), label);
            if (anonymous) {
                for (const char *label :
                     {"アカウントを保存しましょう", "Googleで保存", "Appleで保存", "メールで保存"})
                    QVERIFY2(visibleTexts(root).contains(QString::fromUtf8(label)), label);
                QVERIFY(visibleTexts(root).contains(QStringLiteral("未連携")));
            } else {
                QVERIFY(visibleTexts(root).contains(QStringLiteral("Steve")));
                QTRY_VERIFY(visibleTexts(root).contains(QStringLiteral("1200 pt")));
                // "サブ": the other account at once, no balance for it.
                click(&view, findNamed(root, QStringLiteral("accountTypeSelector")), 0.75);
                QTRY_VERIFY(visibleTexts(root).contains(QStringLiteral("Alex")));
                QVERIFY(visibleTexts(root).contains(QStringLiteral("サブアカウント")));
                QCOMPARE(appData.selectedAccountType(), QStringLiteral("sub"));
                // An absent text cannot be waited for, so a late reply gets 50 ms to arrive before
                // the checks. The 404 for the sub account must leave neither the old balance nor a
                // message behind.
                QTest::qWait(50);
                QVERIFY(!visibleTexts(root).contains(QStringLiteral("1200 pt")));
                QCOMPARE(MessageBars::instance()->current(), QString());
            }

            // A row opens its screen; a disabled row does nothing.
            auto *flick = qobject_cast<QQuickItem *>(findNamed(root, QStringLiteral("playerScroll")));
            QVERIFY(flick);
            QQuickItem *linkRow = findNamed(root, QStringLiteral("row2"));
            // The row's position is taken relative to the content item, so it does not depend on
            // the current scroll offset. A row at y 500 gives contentY 480, which leaves it 20 px
            // below the top edge.
            flick->setProperty(
                "contentY",
                linkRow->mapToItem(flick->property("contentItem").value<QQuickItem *>(), QPointF(0, 0)).y()
                    - 20);
            QTest::qWait(20);
            // The disabled row is clicked first. Had it pushed a screen, that name would stand
            // before AccountLinkScreen in the list and the comparison would fail.
            click(&view, findNamed(root, QStringLiteral("row0")));
            click(&view, linkRow);
            QTRY_COMPARE(stack.navigator.pushed, QStringList({"AccountLinkScreen"}));

            // Appearance: the mode follows the selector.
            QQuickItem *modes = findNamed(root, QStringLiteral("modeSelector"));
            flick->setProperty("contentY", flick->property("contentHeight").toReal() - flick->height());
            QTest::qWait(20);
            Screenshots::keep(&view,
                              QStringLiteral("player-end-") + QString::fromUtf8(QTest::currentDataTag()));
            // The click goes to the mode opposite to the installed one, so a change is visible in
            // each row. With three segments, 0.5 falls in the middle one (index 1, light) and 0.85
            // in the last (index 2, dark).
            click(&view, modes, dark ? 0.5 : 0.85);
            QTRY_COMPARE(theme.provider.themeMode(),
                         dark ? ThemeProvider::ThemeMode::Light : ThemeProvider::ThemeMode::Dark);
            QCOMPARE(modes->property("currentIndex").toInt(), dark ? 1 : 2);
        }
        // The instances are raw pointers to locals of this function, so they are taken out before
        // those locals are destroyed.
        ApiService::setInstance(nullptr);
        Dialogs::setInstance(nullptr);
        SubscriptionProvider::setInstance(nullptr);
        AppDataProvider::setInstance(nullptr);
        // Checked after the view is gone, so warnings raised while the page is torn down count as
        // well.
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
    }
};

QTEST_MAIN(TestPlayerView)
#include "tst_player_view.moc"

// The home section's view in both arrangements and both brightnesses, its status card and
// announcement dialog, and the player head with and without its picture.

#include "InstalledTheme.h"
#include "QuickItems.h"
#include "QuickViews.h"
#include "Screenshots.h"
#include "TestSupport.h"
#include "auth/MemoryIdentityProvider.h"
#include "platform/Platform.h"
#include "providers/AppDataProvider.h"
#include "services/ApiService.h"
#include "services/Dialogs.h"
#include "services/ImageCache.h"
#include "services/MinecraftSkinService.h"
#include "services/Navigator.h"
#include "theme/Fonts.h"
#include "transport/ScriptedHttpServer.h"
#include "utils/AppPaths.h"
#include "widgets/RoundedImage.h"

#include <QDir>
#include <QFont>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
using QuickItems::click;
using QuickItems::findNamed;
using QuickItems::visibleTexts;

// Completes without waiting on anything, so a provider built with it gets the same answer in every
// run. The tests lean on these values: the count of 2 becomes the text "2人が参加中", "Steve" is looked
// up among the player chips, and "online" decides the colour of the status dot.
QCoro::Task<ServerStatus> onlineStatus()
{
    ServerStatus s;
    s.status = QStringLiteral("online");
    s.onlineCount = 2;
    s.players = {QStringLiteral("Alex"), QStringLiteral("Steve")};
    co_return s;
}

} // namespace

// Loads the QML through real windows, with the services the screens reach for replaced by objects
// local to each test. Those objects are registered as global instances, so a test registers them
// before it opens its view and unregisters them after the view is gone.
class TestServerInfoView : public QObject
{
    Q_OBJECT

    QTemporaryDir _prefs;
    // One folder for the whole run, not one per test: a head picture written by one row is still
    // there for the next. The rows of playerHead() therefore use different uuids.
    QTemporaryDir _cache;
    // Built afresh in init() for every data row, so a brightness set by one row does not carry
    // over to the next.
    std::unique_ptr<InstalledTheme> _theme;

private slots:
    // Runs once, ahead of the first init(). VELLIX_OUTPUT_DIR must expand to a string literal, as
    // it is joined to "/data/assets" by literal concatenation.
    void initTestCase()
    {
        AppPaths::setAssetsDir(QStringLiteral(VELLIX_OUTPUT_DIR "/data/assets"));
        Fonts::load();
    }
    // Qt Test calls this before every data row, not just once per test function, so each row
    // starts with isolated preferences and a new theme.
    void init()
    {
        TestSupport::isolatePreferences(_prefs);
        AppPaths::setAssetsDir(QStringLiteral(VELLIX_OUTPUT_DIR "/data/assets"));
        ImageCache::instance()->setRootDir(_cache.path());
        _theme = std::make_unique<InstalledTheme>();
    }
    // Qt Test also calls this after a failed check, so the theme goes away however the test ended.
    void cleanup() { _theme.reset(); }

    // Two shapes crossed with two brightnesses. The test derives the expected arrangement from
    // width > height, so a new row needs no expectation of its own, but it should lie clearly on
    // one side.
    void pageInBothArrangements_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("dark");
        QTest::newRow("wide light") << 1280 << 720 << false;
        QTest::newRow("wide dark") << 1280 << 720 << true;
        QTest::newRow("tall light") << 420 << 800 << false;
        QTest::newRow("tall dark") << 420 << 800 << true;
    }
    void pageInBothArrangements()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, dark);
        // Capturing starts before the view exists and is read after it is destroyed, so warnings
        // from loading, use and teardown all count.
        TestSupport::LogCapture log;
        _theme->provider.setThemeMode(dark ? ThemeProvider::ThemeMode::Dark
                                           : ThemeProvider::ThemeMode::Light);
        // onlineStatus is handed over as the function to call, not as a result: the status text
        // appears only once its task has been run, hence the waiting checks below.
        AppDataProvider appData(onlineStatus);
        AppDataProvider::setInstance(&appData);
        Navigator nav(nullptr);
        Navigator::setInstance(&nav);
        // The spy collects across the whole test and is not cleared between taps, so the checks
        // below compare running totals. Argument 1 of the signal is the screen's name.
        QSignalSpy pushed(&nav, &Navigator::pushRequested);
        Dialogs dialogs(nullptr);
        Dialogs::setInstance(&dialogs);
        {
            // The view has a block of its own so that the QML is destroyed while the provider,
            // navigator and dialogs it uses are still alive and registered.
            QQuickView view;
            QuickViews::open(view, QUrl(QStringLiteral("qrc:/Zelora/qml/screens/ServerInfoScreen.qml")),
                             QSize(width, height));
            QCOMPARE(view.status(), QQuickView::Ready);
            QVERIFY(QTest::qWaitForWindowExposed(&view));
            QQuickItem *root = view.rootObject();

            // The status arrives; the first channel fails without a signed-in user and shows empty.
            QTRY_VERIFY(visibleTexts(root).contains(QStringLiteral("2人が参加中")));
            QTRY_VERIFY(visibleTexts(root).contains(QStringLiteral("お知らせはありません")));
            QVERIFY(visibleTexts(root).contains(QStringLiteral("Zeloraサーバー")));
            Screenshots::keep(&view, QStringLiteral("home-") + QString::fromUtf8(QTest::currentDataTag()));
            // The label doubles as the failure message, so a failing run names the text that is
            // missing.
            for (const char *label : {"連絡", "ショップ", "イベント", "ランキング", "アルバム", "取引掲示板",
                                      "お問い合わせ", "ルール", "コマンド", "参加"})
                QVERIFY2(visibleTexts(root).contains(QString::fromUtf8(label)), label);
            // Green, the colour expected for the "online" answer of onlineStatus().
            QCOMPARE(findNamed(root, QStringLiteral("statusDot"))->property("color").value<QColor>(),
                     QColor(0x4C, 0xAF, 0x50));

            // Arrangement: side by side when wider than tall.
            QQuickItem *menu = findNamed(root, QStringLiteral("menuTile0"))->parentItem();
            QQuickItem *tabs = findNamed(root, QStringLiteral("announcementTabs"));
            // Both corners are mapped to scene coordinates because the two items have different
            // parents, so their own x and y could not be compared. At 1280 x 720 the menu must
            // start over 100 pixels to the right of the tabs, at 420 x 800 over 300 pixels below
            // them.
            const QPointF menuAt = menu->mapToScene(QPointF(0, 0));
            const QPointF tabsAt = tabs->mapToScene(QPointF(0, 0));
            if (width > height)
                QVERIFY(menuAt.x() > tabsAt.x() + 100);
            else
                QVERIFY(menuAt.y() > tabsAt.y() + 300);

            // Menu tiles are square and at most 130 wide.
            QQuickItem *tile = findNamed(root, QStringLiteral("menuTile3"));
            // The half pixel leaves room for fractional sizes from the layout.
            QVERIFY(tile->width() <= 130.5);
            QCOMPARE(tile->width(), tile->height());

            // A tap on the status card shows the players, another hides them.
            QQuickItem *chips = findNamed(root, QStringLiteral("playerChips"));
            // The chips are found by name even while hidden; the item must exist before the first
            // tap, and only its visibility changes.
            QVERIFY(!chips->isVisible());
            click(&view, findNamed(root, QStringLiteral("statusLabel")));
            QTRY_VERIFY(chips->isVisible());
            QVERIFY(visibleTexts(chips).contains(QStringLiteral("Steve")));
            click(&view, findNamed(root, QStringLiteral("statusLabel")));
            QTRY_VERIFY(!chips->isVisible());

            // "参加" opens the join guide; the tiles open their screens.
            click(&view, findNamed(root, QStringLiteral("joinButton")));
            // Waits for the push to be recorded before last() is read, which needs a list that is
            // not empty.
            QTRY_COMPARE(pushed.size(), 1);
            QCOMPARE(pushed.last()[1].toString(), QStringLiteral("JoinServerScreen"));
            // The picture buttons below take their height once loaded: clicks wait for the
            // page to settle.
            for (int i = 0; i < 4; ++i)
                QTRY_COMPARE(
                    findNamed(root, QStringLiteral("pictureButton%1").arg(i))->property("status").toInt(),
                    int(RoundedImage::Ready));
            QTest::qWait(50);
            // Listed in tile order: entry i is the screen that "menuTile" plus i must open.
            const QStringList tileScreens{QStringLiteral("RankingScreen"), QStringLiteral("PostFeedScreen"),
                                          QStringLiteral("TradeBoardScreen"), QStringLiteral("ContactScreen"),
                                          QStringLiteral("RulesScreen")};
            for (int i = 0; i < int(tileScreens.size()); ++i) {
                click(&view, findNamed(root, QStringLiteral("menuTile%1").arg(i)));
                // The join button already accounts for one push, so tile 0 brings the total to 2
                // and tile 4 to 6. A tile that pushed twice would upset the count for the one
                // after it.
                QTRY_COMPARE(pushed.size(), i + 2);
                QCOMPARE(pushed.last()[1].toString(), tileScreens[i]);
            }

            // Picture buttons: loaded at 3:1, two per row only from 600 pixels.
            QQuickItem *first = findNamed(root, QStringLiteral("pictureButton0"));
            QQuickItem *second = findNamed(root, QStringLiteral("pictureButton1"));
            QTRY_COMPARE(first->property("status").toInt(), int(RoundedImage::Ready));
            // The tolerance absorbs rounding to whole pixels: 300 x 99 gives 3.03 and passes, 300
            // x 98 gives 3.06 and fails.
            QVERIFY(qAbs(first->width() / first->height() - 3.0) < 0.05);
            // Measured on the item that holds the buttons, not on the window, since page margins
            // or a second column can make it much narrower than the window.
            const bool twoPerRow = first->parentItem()->width() >= 600;
            // Equal y means the same row. The fuzzy comparison also holds when both are exactly 0,
            // the usual place of a first row.
            QCOMPARE(qFuzzyCompare(first->y(), second->y()), twoPerRow);
        }
        // These pointers refer to locals of this function, so they are cleared before the locals
        // are destroyed on return.
        Navigator::setInstance(nullptr);
        Dialogs::setInstance(nullptr);
        AppDataProvider::setInstance(nullptr);
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
    }

    // Entries open their dialog when tapped, never because the list arrived.
    void announcementsOpenOnlyWhenTapped()
    {
        TestSupport::LogCapture log;
        MemoryIdentityProvider identity;
        // A signed-in user is needed here because the list must arrive; the test above relies on
        // the opposite.
        identity.current = IdentityUser{"uid-a", "a@example.com", true, false, {"password"}};
        PlatformRegistry registry;
        registry.add(QStringLiteral("firebase_auth"), &identity);
        Platform::setRegistry(&registry);
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        server.setHandler([](const ScriptedRequest &r) {
            // Matches by prefix, so whatever follows in the target, such as a query, gets the same
            // list. Other requests receive a 404 with a JSON error body, so they end at once
            // instead of hanging.
            if (r.target.startsWith("/announcements"))
                return ScriptedAnswer::json(200, R"({"announcements": [
                    {"title": "一つ目", "content": "本文1", "published_at": "2024-05-03T01:05:00Z"},
                    {"title": "二つ目", "content": "本文2", "published_at": "2024-05-02T01:05:00Z"}]})");
            return ScriptedAnswer::json(404, R"({"error": "not_found", "message": "x"})");
        });
        ApiService api(server.baseUrl());
        ApiService::setInstance(&api);
        AppDataProvider appData(onlineStatus);
        AppDataProvider::setInstance(&appData);
        Dialogs dialogs(nullptr);
        Dialogs::setInstance(&dialogs);
        {
            QQuickView view;
            QuickViews::open(view, QUrl(QStringLiteral("qrc:/Zelora/qml/screens/ServerInfoScreen.qml")),
                             QSize(1280, 720));
            QCOMPARE(view.status(), QQuickView::Ready);
            QVERIFY(QTest::qWaitForWindowExposed(&view));
            QQuickItem *root = view.rootObject();
            // Names count from 0, so this waits for the second entry, which means the whole list
            // has been laid out.
            QTRY_VERIFY(findNamed(root, QStringLiteral("announcement1")));
            // Gives a dialog opened by the arrival of the list time to appear; without the pause
            // the next check could pass too early.
            QTest::qWait(50);
            QCOMPARE(dialogs.kind(), int(Dialogs::None));

            click(&view, findNamed(root, QStringLiteral("announcement1")));
            QTRY_COMPARE(dialogs.kind(), int(Dialogs::Custom));
            // The second entry is tapped, not the first, so its title also proves that the tap
            // reached the right entry.
            QCOMPARE(dialogs.args().value(QStringLiteral("title")).toString(), QStringLiteral("二つ目"));
            // Ends the open request by its own id while the view and its services still exist.
            dialogs.dismiss(dialogs.requestId());
        }
        Dialogs::setInstance(nullptr);
        AppDataProvider::setInstance(nullptr);
        ApiService::setInstance(nullptr);
        Platform::setRegistry(nullptr);
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
    }

    void announcementDialogLoads_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void announcementDialogLoads()
    {
        QFETCH(bool, dark);
        _theme->provider.setThemeMode(dark ? ThemeProvider::ThemeMode::Dark
                                           : ThemeProvider::ThemeMode::Light);
        TestSupport::LogCapture log;
        QQuickView view;
        // Loads the dialog's content by itself, without a host. Title and content are passed as
        // initial properties, so they are set while the item is being created. The text mixes
        // headings, nested lists, a table, a quote and a link to exercise the Markdown rendering.
        QuickViews::open(
            view, QUrl(QStringLiteral("qrc:/Zelora/qml/screens/ServerInfoScreenAnnouncement.qml")),
            QSize(480, 600),
            {{QStringLiteral("title"), QStringLiteral("メンテナンスのお知らせ")},
             {QStringLiteral("content"),
              QStringLiteral("# 見出し\n\nショップに **羽根エフェクト** が登場しました。\n\n"
                             "資源ワールドをリセットしました。`/rtp` で新しい土地へどうぞ！\n\n"
                             "## 作業内容\n\n- 一つ目\n- 二つ目\n  - その中\n\n"
                             "| 商品 | 価格 |\n|---|---|\n| 羽根エフェクト | 300 コイン |\n"
                             "| 虹色チャット | 500 コイン |\n\n> 引用\n\n"
                             "全文は [サーバールール](https://example.com/rule/) をご覧ください。")}});
        // A load error shows up only as a status, so the captured log is printed to tell which QML
        // line failed.
        QVERIFY2(view.status() == QQuickView::Ready, qPrintable(log.lines().join('\n')));
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QQuickItem *item = view.rootObject();
        QVERIFY(visibleTexts(item).contains(QStringLiteral("メンテナンスのお知らせ")));
        QVERIFY(visibleTexts(item).contains(QStringLiteral("閉じる")));
        QQuickItem *body = findNamed(item, QStringLiteral("announcementBody"));
        // The content property keeps the Markdown source; what is displayed is the separate text
        // of the body, checked next.
        QVERIFY(item->property("content").toString().startsWith(QStringLiteral("# 見出し")));
        QVERIFY(!body->property("text").toString().isEmpty());
        QVERIFY(body->height() > 40);
        QCOMPARE(body->width(), item->width());
        // Compared with the real title's font instead of a fixed number, so the two may change
        // size, but only together.
        QCOMPARE(body->property("titlePixelSize").toInt(),
                 findNamed(item, QStringLiteral("announcementTitle"))
                     ->property("font")
                     .value<QFont>()
                     .pixelSize());
        Screenshots::keep(&view,
                          QStringLiteral("announcement-") + QString::fromUtf8(QTest::currentDataTag()));
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
    }

    // "seeded" places a picture in the cache beforehand, "picture" is the expected result. The
    // second row has a uuid but nothing to show for it, which covers the failing download.
    void playerHead_data()
    {
        QTest::addColumn<QString>("uuid");
        QTest::addColumn<bool>("seeded");
        QTest::addColumn<bool>("picture");
        QTest::newRow("no uuid") << QString() << false << false;
        QTest::newRow("picture cannot be had")
            << QStringLiteral("00000000-0000-0000-0000-00000000dead") << false << false;
        QTest::newRow("picture in the cache")
            << QStringLiteral("069a79f4-44e9-4726-a5be-fca90e38aaf5") << true << true;
    }
    void playerHead()
    {
        QFETCH(QString, uuid);
        QFETCH(bool, seeded);
        QFETCH(bool, picture);
        TestSupport::LogCapture log;
        // A head service of the test's own that has no pictures: the configured address may
        // well answer on a developer's machine.
        ScriptedHttpServer heads;
        QVERIFY(heads.listen());
        heads.setHandler([](const ScriptedRequest &) { return ScriptedAnswer::json(404, "{}"); });
        // Set before headUrl() is used below and before the view loads, so the seeded file and the
        // widget's lookup are worked out under the same address.
        MinecraftSkinService::setServiceBase(heads.baseUrl());
        // A failed check returns from the function early, so the address is put back by a guard
        // and not by a last line.
        const auto restore = qScopeGuard([] { MinecraftSkinService::setServiceBase({}); });
        if (seeded) {
            // Asks the cache itself for the path, under the same name and address as the head
            // service, so that the widget finds the file without a download.
            const QString path =
                ImageCache::instance()->filePath(QString::fromLatin1(MinecraftSkinService::headCacheName),
                                                 MinecraftSkinService::headUrl(uuid));
            QDir().mkpath(QFileInfo(path).absolutePath());
            QImage head(128, 128, QImage::Format_ARGB32);
            head.fill(QColor(0x8d, 0x6e, 0x63));
            // The format is given explicitly, so saving does not depend on the suffix of the
            // cache's file name.
            QVERIFY(head.save(path, "PNG"));
        }
        QQuickView view;
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        // Initial properties must be set before setSource(), which creates the root item, and the
        // import path before that, so that the module's types resolve.
        view.setInitialProperties({{QStringLiteral("uuid"), uuid}, {QStringLiteral("size"), 28}});
        view.setSource(QUrl(QStringLiteral("qrc:/Zelora/qml/widgets/PlayerHead.qml")));
        QCOMPARE(view.status(), QQuickView::Ready);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QQuickItem *root = view.rootObject();
        QCOMPARE(root->width(), 28.0);
        QQuickItem *image = findNamed(root, QStringLiteral("headPicture"));
        QQuickItem *placeholder = findNamed(root, QStringLiteral("headPlaceholder"));
        // With a uuid the image has to settle on Ready or Error, and the failing row first needs a
        // round trip to the server, hence the longer limit. Without one it must stay at Null.
        if (!uuid.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(image->property("status").toInt()
                                         == (picture ? RoundedImage::Ready : RoundedImage::Error),
                                     10000);
        else
            QTRY_COMPARE(image->property("status").toInt(), int(RoundedImage::Null));
        QCOMPARE(image->isVisible(), picture);
        QCOMPARE(placeholder->isVisible(), !picture);
        QCOMPARE(placeholder->width(), 28.0);
        // A request goes out only when there is a uuid and no cached file. Of the three rows only
        // the second expects one; the seeded row proves that the cache spares the network.
        QCOMPARE(!heads.requests().isEmpty(), !uuid.isEmpty() && !seeded);
        if (picture) {
            // The picture is held at the size it is shown in device pixels, not at its full 128:
            // 28 at a ratio of 1, 56 at 2, and never more than the source has, so 128 from a ratio
            // of about 4.6 upwards.
            const int expected = qMin(128, qRound(28 * view.devicePixelRatio()));
            QCOMPARE(static_cast<RoundedImage *>(image)->image().width(), expected);
        }
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
    }
};

// The class is declared in a .cpp file, so the moc output has to be included below for its slots
// and meta-object to be linked.
QTEST_MAIN(TestServerInfoView)
#include "tst_server_info_view.moc"

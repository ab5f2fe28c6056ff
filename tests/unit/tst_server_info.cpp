// The home section's controller (status card, channels, menu and picture buttons) and the
// player head's address and decode size.

#include "RecordingUrlLauncher.h"
#include "TestSupport.h"
#include "constants.h"
#include "platform/Platform.h"
#include "platform/PlatformInterfaces.h"
#include "providers/AppDataProvider.h"
#include "screens/ServerInfoScreen.h"
#include "services/ApiExceptions.h"
#include "services/Dialogs.h"
#include "services/ImageCache.h"
#include "services/MessageBars.h"
#include "services/MinecraftSkinService.h"
#include "services/Navigator.h"
#include "widgets/PlayerHead.h"

#include <QCoroSignal>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Status answers held until the test releases them.
class FakeStatus : public QObject
{
    Q_OBJECT
public:
    // fetch() copies this when it is called. Left empty, it makes that fetch throw
    // NetworkException once released.
    std::optional<ServerStatus> next;
    int calls = 0;
    bool closing = false; // answers at once
    // Counts the call and copies `next` before suspending, so a test may change `next` while an
    // answer is held without altering that answer. The coroutine reaches its object through `this`
    // after resuming, so the source has to outlive the tasks it hands out.
    QCoro::Task<ServerStatus> fetch()
    {
        ++calls;
        const std::optional<ServerStatus> answer = next;
        // A release only reaches fetches that are already waiting. One begun after the last
        // release would wait for good, which is why `closing` skips the wait altogether.
        if (!closing)
            co_await qCoro(this, &FakeStatus::release);
        if (!answer)
            throw NetworkException(QStringLiteral("down"));
        co_return *answer;
    }
signals:
    void release();
};

// Channel answers held until the test releases them; channels in `failing` fail.
class FakeChannels : public QObject
{
    Q_OBJECT
public:
    QStringList calls;
    // Read after the release rather than at the call, so a channel added while its answer is
    // pending still fails.
    QSet<QString> failing;
    bool closing = false; // answers at once
    // The channel is taken by value because the text is needed again after the suspension. A
    // reference could then point at a caller's string that is already gone.
    QCoro::Task<QList<Announcement>> fetch(QString channel)
    {
        calls << channel;
        if (!closing)
            co_await qCoro(this, &FakeChannels::release);
        if (failing.contains(channel))
            throw ApiException(QStringLiteral("x"), QStringLiteral("boom"));
        Announcement a;
        a.title = channel + QStringLiteral(" news");
        a.content = QStringLiteral("# ") + channel;
        // 01:05 UTC is 10:05 in Japan on the same day, so the label expected further down is 5月3日
        // 10時05分.
        a.publishedAt = QStringLiteral("2024-05-03T01:05:00Z");
        co_return QList<Announcement>{a};
    }
signals:
    void release();
};

ServerStatus status(const QString &state, qint64 count, QStringList players)
{
    ServerStatus s;
    s.status = state;
    s.onlineCount = count;
    s.players = std::move(players);
    return s;
}

// Wires a real AppDataProvider and ServerInfoScreen to the two fakes. Member order matters: the
// screen holds a pointer to appData, and the lambdas reach the fakes through `this`. Members are
// destroyed in reverse order, so the screen goes first, then the provider, then the fakes.
struct Fixture
{
    FakeStatus statusSource;
    FakeChannels channels;
    AppDataProvider appData{[this] { return statusSource.fetch(); }};
    ServerInfoScreen screen{&appData, [this](QString c) { return channels.fetch(c); }};

    // What is still held is answered, so that no load is left waiting when the fixture goes.
    ~Fixture()
    {
        // Both flags are set before either release, so a fetch that starts as a consequence of a
        // release answers at once instead of waiting for another signal. The closing qWait(0) lets
        // the event loop finish that work while the members still exist.
        statusSource.closing = true;
        channels.closing = true;
        emit statusSource.release();
        emit channels.release();
        QTest::qWait(0);
    }

    // Lets the status fetch started by the screen answer.
    void answerStatus()
    {
        // The signal lets the held fetch go on, and the event loop turn lets the result travel
        // through the provider to the screen. Without that turn the checks after this call could
        // still see the old state.
        emit statusSource.release();
        QTest::qWait(0);
    }
    // One release answers every channel fetch pending at that moment, not just the one for the
    // selected tab.
    void answerChannels()
    {
        emit channels.release();
        QTest::qWait(0);
    }
};
} // namespace

class TestServerInfo : public QObject
{
    Q_OBJECT

private slots:
    // The message bars are one shared instance, so a bar left by an earlier test would spoil the
    // later checks that nothing is shown.
    void init() { MessageBars::instance()->clear(); }

    // The expected value is size times ratio, held between 1 and 128. So 28 at 1.25 gives 35, 96
    // at 2 gives 192 and is cut to 128, and 0.2 at 1 is raised to 1. A ratio of 0 is replaced by
    // 1, otherwise the result would collapse to the minimum instead of 28.
    void headDecodeSize_data()
    {
        QTest::addColumn<qreal>("size");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<int>("decoded");
        QTest::newRow("28 at 2") << 28.0 << 2.0 << 56;
        QTest::newRow("96 at 2 capped") << 96.0 << 2.0 << 128;
        QTest::newRow("28 at 1") << 28.0 << 1.0 << 28;
        QTest::newRow("28 at 1.25 rounds") << 28.0 << 1.25 << 35;
        QTest::newRow("40 at 1.5") << 40.0 << 1.5 << 60;
        QTest::newRow("no ratio counts as 1") << 28.0 << 0.0 << 28;
        QTest::newRow("tiny stays 1") << 0.2 << 1.0 << 1;
    }
    void headDecodeSize()
    {
        QFETCH(qreal, size);
        QFETCH(qreal, ratio);
        QFETCH(int, decoded);
        QCOMPARE(PlayerHead::decodeSizeFor(size, ratio), decoded);
        // The same row is run through an object as well, so the property has to agree with the
        // static calculation.
        PlayerHead head;
        head.setSize(size);
        head.setPixelRatio(ratio);
        QCOMPARE(head.decodeSize(), decoded);
    }

    void headSourceAndCache()
    {
        PlayerHead head;
        QVERIFY(head.source().isEmpty());
        // A uuid made only of spaces counts as none and gives an empty source, not an address with
        // a blank segment.
        head.setUuid(QStringLiteral("   "));
        QVERIFY(head.source().isEmpty());
        head.setUuid(QStringLiteral("069a79f4-44e9-4726-a5be-fca90e38aaf5"));
        QCOMPARE(head.source(),
                 MinecraftSkinService::headUrl(QStringLiteral("069a79f4-44e9-4726-a5be-fca90e38aaf5")));
        // The address ends in 128, the same number at which the decode size is capped.
        QVERIFY(head.source().path().endsWith(
            QStringLiteral("/avatar/069a79f4-44e9-4726-a5be-fca90e38aaf5/128")));
        QCOMPARE(PlayerHead::cache(), QStringLiteral("zlr_player_heads"));
        // The limits are looked up under the name the head itself reports, which ties the widget's
        // cache name to the registered configuration.
        const ImageCache::Config config = ImageCache::instance()->config(PlayerHead::cache());
        QCOMPARE(config.maxCount, 500);
        QCOMPARE(config.maxAgeDays, 30);
    }

    // `toggles` says whether a tap may open the player list. It is true only in the row that is
    // both online and has names.
    void statusCard_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QStringList>("players");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QRgb>("dot");
        QTest::addColumn<bool>("toggles");
        QTest::newRow("empty answer")
            << QStringLiteral("maintenance") << qint64(0) << QStringList() << QStringLiteral("メンテナンス中")
            << ServerInfoScreen::offlineColor << false;
        // Zero players while online is still a normal count label with the online colour. Only the
        // state decides between the count and the maintenance text.
        QTest::newRow("online, nobody")
            << QStringLiteral("online") << qint64(0) << QStringList() << QStringLiteral("0人が参加中")
            << ServerInfoScreen::onlineColor << false;
        QTest::newRow("online, two") << QStringLiteral("online") << qint64(2)
                                     << QStringList{QStringLiteral("Alex"), QStringLiteral("Steve")}
                                     << QStringLiteral("2人が参加中") << ServerInfoScreen::onlineColor
                                     << true;
        // Names and a count of 3 arrive together with an offline state. The state wins: the
        // maintenance label is shown and the list can't be opened.
        QTest::newRow("offline with stale names")
            << QStringLiteral("offline") << qint64(3) << QStringList{QStringLiteral("Alex")}
            << QStringLiteral("メンテナンス中") << ServerInfoScreen::offlineColor << false;
    }
    void statusCard()
    {
        QFETCH(QString, state);
        QFETCH(qint64, count);
        QFETCH(QStringList, players);
        QFETCH(QString, label);
        QFETCH(QRgb, dot);
        QFETCH(bool, toggles);

        Fixture f;
        QVERIFY(!f.screen.hasStatus());
        // A tap before the first answer has no list to show and must leave it hidden.
        f.screen.tapStatus();
        QVERIFY(!f.screen.playersShown());

        f.statusSource.next = status(state, count, players);
        f.screen.start();
        // The fake holds its answer, so the refreshing state can be observed here before the
        // release.
        QVERIFY(f.screen.refreshing());
        f.answerStatus();
        QVERIFY(!f.screen.refreshing());
        QVERIFY(f.screen.hasStatus());
        QCOMPARE(f.screen.statusLabel(), label);
        // QRgb carries alpha in its top byte, and fromRgba keeps it. Building a QColor directly
        // from a QRgb would ignore the alpha.
        QCOMPARE(f.screen.dotColor(), QColor::fromRgba(dot));
        QCOMPARE(f.screen.canTogglePlayers(), toggles);

        // The list starts hidden; a tap shows it and the next hides it, only when someone is on.
        QVERIFY(!f.screen.playersShown());
        f.screen.tapStatus();
        QCOMPARE(f.screen.playersShown(), toggles);
        f.screen.tapStatus();
        QVERIFY(!f.screen.playersShown());
    }

    // Walks through three fetches: a failure with nothing to fall back on, a success, and a
    // failure with a status already shown. Only the first failure changes the card.
    void statusFailureIsSilentAndKeepsTheLastStatus()
    {
        TestSupport::LogCapture log;
        Fixture f;
        f.screen.start();
        f.answerStatus(); // no answer prepared: the fetch fails
        QVERIFY(!f.screen.hasStatus());
        QVERIFY(!f.screen.refreshing());
        // The card stops spinning and says how to try again.
        QVERIFY(f.screen.statusFailed());
        // The failure is reported to the log by exception type, while the message bars stay empty.
        QVERIFY(log.contains(QStringLiteral("[ServerInfo] ステータス取得失敗: NetworkException")));
        QCOMPARE(MessageBars::instance()->current(), QString());

        // A pull that works shows the status; a later failing pull keeps it.
        f.statusSource.next = status(QStringLiteral("online"), 1, {QStringLiteral("Alex")});
        f.screen.refresh();
        QVERIFY(!f.screen.statusFailed()); // spinning again while it asks
        f.answerStatus();
        QCOMPARE(f.screen.statusLabel(), QStringLiteral("1人が参加中"));
        // The list is opened here so that the next failing pull can be shown to leave it open too.
        f.screen.tapStatus();
        QVERIFY(f.screen.playersShown());

        // Emptied before refresh() because the fake copies `next` at the start of a fetch.
        f.statusSource.next.reset();
        f.screen.refresh();
        f.answerStatus();
        QCOMPARE(f.screen.statusLabel(), QStringLiteral("1人が参加中"));
        QVERIFY(f.screen.playersShown());
        QVERIFY(!f.screen.statusFailed()); // a status is shown: nothing to say
        // One fetch came from start() and two from refresh().
        QCOMPARE(f.statusSource.calls, 3);
        QCOMPARE(MessageBars::instance()->current(), QString());
    }

    // Status and announcements are loaded on separate paths. A refresh asks for the status again,
    // unless a status fetch is still running, and never touches the channels.
    void refreshRunsOneFetchAtATimeAndLeavesAnnouncements()
    {
        Fixture f;
        f.statusSource.next = status(QStringLiteral("online"), 0, {});
        f.screen.start();
        f.screen.refresh(); // still running: no second fetch
        f.screen.start();   // only once
        QCOMPARE(f.statusSource.calls, 1);
        QCOMPARE(f.channels.calls, QStringList{QStringLiteral("admin")});
        f.answerStatus();
        f.answerChannels();
        // Nothing is running any more, so this refresh does fetch: the status count goes from 1 to
        // 2 while the channel list keeps its single admin entry.
        f.screen.refresh();
        f.answerStatus();
        QCOMPARE(f.statusSource.calls, 2);
        QCOMPARE(f.channels.calls, QStringList{QStringLiteral("admin")});
    }

    // Follows the calls made per channel: admin on start, shop and event when their tabs are first
    // selected. A pending, loaded or failed channel isn't asked for again.
    void eachChannelLoadsOnceAndAFailureIsNotRetried()
    {
        TestSupport::LogCapture log;
        Fixture f;
        f.channels.failing.insert(QStringLiteral("event"));
        QVERIFY(f.channels.calls.isEmpty());
        QCOMPARE(f.screen.channelLabels(), (QStringList{QStringLiteral("連絡"), QStringLiteral("ショップ"),
                                                        QStringLiteral("イベント")}));

        // Starting loads the channel of tab 0. The banner follows the selected tab and is there
        // before the answer arrives.
        f.screen.start();
        QVERIFY(!f.screen.channelLoaded());
        QVERIFY(f.screen.banner().toString().endsWith(QStringLiteral("images/announce_admin.png")));

        // Switching away and back while the first answer is pending asks nothing twice.
        f.screen.selectTab(1);
        f.screen.selectTab(0);
        f.screen.selectTab(1);
        QCOMPARE(f.channels.calls, (QStringList{QStringLiteral("admin"), QStringLiteral("shop")}));
        // Admin and shop are both pending here, so this one release loads both, although only shop
        // is selected. That is why going back to tab 0 later needs no call.
        f.answerChannels();
        QVERIFY(f.screen.channelLoaded());
        QCOMPARE(f.screen.announcements().size(), 1);
        const QVariantMap first = f.screen.announcements().first().toMap();
        QCOMPARE(first.value(QStringLiteral("title")).toString(), QStringLiteral("shop news"));
        QCOMPARE(first.value(QStringLiteral("publishedAtLabel")).toString(),
                 QStringLiteral("5月3日 10時05分"));
        QVERIFY(f.screen.banner().toString().endsWith(QStringLiteral("images/announce_shop.png")));

        f.screen.selectTab(2);
        QVERIFY(!f.screen.channelLoaded());
        // The event channel throws. It still counts as loaded, with an empty list and no message
        // bar, so the tab doesn't stay in its loading state.
        f.answerChannels();
        QVERIFY(f.screen.channelLoaded());
        QVERIFY(f.screen.announcements().isEmpty());
        QCOMPARE(MessageBars::instance()->current(), QString());

        f.screen.selectTab(0);
        f.screen.selectTab(2);
        f.screen.selectTab(1);
        // Valid tabs are 0 to 2. Indexes on either side are ignored, so the selection stays at 1
        // and no call is added.
        f.screen.selectTab(-1);
        f.screen.selectTab(3);
        QCOMPARE(f.screen.selectedTab(), 1);
        QCOMPARE(f.channels.calls,
                 (QStringList{QStringLiteral("admin"), QStringLiteral("shop"), QStringLiteral("event")}));
    }

    // Deletes the screen while both of its loads are held, then releases them. Resuming must not
    // touch the deleted screen, and the provider must still store the status, since it belongs to
    // the provider and not to the screen.
    void screenGoneWhileLoading()
    {
        FakeStatus statusSource;
        FakeChannels channels;
        AppDataProvider appData([&statusSource] { return statusSource.fetch(); });
        statusSource.next = status(QStringLiteral("online"), 4, {});
        // Created on the heap so it can go before the sources and the provider, which are still
        // needed to answer.
        auto *screen = new ServerInfoScreen(&appData, [&channels](QString c) { return channels.fetch(c); });
        screen->start();
        delete screen;
        emit statusSource.release();
        emit channels.release();
        QTest::qWait(0);
        QVERIFY(appData.hasServerStatus());
    }

    void menuAndPictureButtonsOpenTheirTargets()
    {
        RecordingUrlLauncher launcher;
        PlatformRegistry registry;
        registry.add(QStringLiteral("url_launcher"), &launcher);
        Platform::setRegistry(&registry);
        Navigator nav(nullptr);
        Navigator::setInstance(&nav);
        // In each recorded push, argument 1 is the screen name and argument 2 the map of its
        // arguments. The checks below read them by these positions.
        QSignalSpy pushed(&nav, &Navigator::pushRequested);
        Fixture f;

        const QVariantList tiles = ServerInfoScreen::menuTiles();
        QCOMPARE(tiles.size(), 6);
        QStringList labels;
        for (const QVariant &t : tiles)
            labels << t.toMap().value(QStringLiteral("label")).toString();
        QCOMPARE(labels, (QStringList{QStringLiteral("ランキング"), QStringLiteral("アルバム"),
                                      QStringLiteral("取引掲示板"), QStringLiteral("お問い合わせ"),
                                      QStringLiteral("ルール"), QStringLiteral("コマンド")}));
        for (const QVariant &t : tiles)
            QVERIFY(t.toMap().value(QStringLiteral("enabled")).toBool());
        // The six tiles have indexes 0 to 5, so -1 and 6 must push nothing.
        f.screen.openTile(-1);
        f.screen.openTile(6);
        QCOMPARE(pushed.size(), 0);
        for (int i = 0; i < 6; ++i)
            f.screen.openTile(i);
        QCOMPARE(pushed.size(), 6);
        const QStringList screens{QStringLiteral("RankingScreen"),    QStringLiteral("PostFeedScreen"),
                                  QStringLiteral("TradeBoardScreen"), QStringLiteral("ContactScreen"),
                                  QStringLiteral("RulesScreen"),      QStringLiteral("CommandsScreen")};
        // The tiles were opened in order and each pushed once, so push i belongs to tile i.
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(pushed[i][1].toString(), screens[i]);
            // The album and the board open on everyone's entries.
            QVERIFY(!pushed[i][2].toMap().value(QStringLiteral("mine")).toBool());
        }

        f.screen.openJoinGuide();
        QCOMPARE(pushed.last()[1].toString(), QStringLiteral("JoinServerScreen"));
        // A missing key also reads as false, so this accepts an absent `linkRequired` as well as
        // an explicit false.
        QVERIFY(!pushed.last()[2].toMap().value(QStringLiteral("linkRequired")).toBool());

        const QVariantList pictures = ServerInfoScreen::pictureButtons();
        QCOMPARE(pictures.size(), 4);
        QVERIFY(pictures[0]
                    .toMap()
                    .value(QStringLiteral("picture"))
                    .toString()
                    .endsWith(QStringLiteral("images/discord_button.png")));
        QVERIFY(pictures[3]
                    .toMap()
                    .value(QStringLiteral("picture"))
                    .toString()
                    .endsWith(QStringLiteral("images/donate_button.png")));

        // Button 0 leaves the app through the launcher. The other three push screens instead,
        // which the single launcher entry at the end confirms.
        f.screen.openPictureButton(0);
        QCOMPARE(launcher.opened, QList<QUrl>{QUrl(QString::fromUtf8(constants::discordInviteUrl))});
        f.screen.openPictureButton(1);
        QCOMPARE(pushed.last()[1].toString(), QStringLiteral("WebViewScreen"));
        QCOMPARE(pushed.last()[2].toMap().value(QStringLiteral("title")).toString(),
                 QStringLiteral("公式ホームページ"));
        QCOMPARE(pushed.last()[2].toMap().value(QStringLiteral("url")).toString(),
                 QString::fromUtf8(constants::websiteUrl));
        f.screen.openPictureButton(2);
        QCOMPARE(pushed.last()[2].toMap().value(QStringLiteral("title")).toString(),
                 QStringLiteral("ガイドブック"));
        const QString wiki = pushed.last()[2].toMap().value(QStringLiteral("url")).toString();
        // Drops one trailing slash from the base before comparing, so the check holds whether or
        // not the constant ends in one. Together with the "//docs" check below, it makes sure base
        // and path are joined by exactly one slash.
        QVERIFY(wiki.startsWith(
            QString::fromUtf8(constants::wikiUrl)
                .chopped(QString::fromUtf8(constants::wikiUrl).endsWith(QLatin1Char('/')) ? 1 : 0)));
        QVERIFY(wiki.endsWith(QStringLiteral("/docs/%E3%81%AF%E3%81%98%E3%82%81%E3%81%AB")));
        QVERIFY(!wiki.contains(QStringLiteral("//docs")));
        f.screen.openPictureButton(3);
        QCOMPARE(pushed.last()[1].toString(), QStringLiteral("DonationScreen"));
        const qsizetype before = pushed.size();
        // Index 4 is one past the last button, so it adds neither a push nor a launch.
        f.screen.openPictureButton(4);
        QCOMPARE(pushed.size(), before);
        QCOMPARE(launcher.opened.size(), 1);

        // Both globals point at locals of this test, so they are cleared before those locals go
        // out of scope.
        Navigator::setInstance(nullptr);
        Platform::setRegistry(nullptr);
    }

    void announcementOpensItsDialog()
    {
        Dialogs dialogs(nullptr);
        Dialogs::setInstance(&dialogs);
        Fixture f;
        f.screen.start();
        f.screen.openAnnouncement(0); // not loaded: nothing
        QCOMPARE(dialogs.kind(), int(Dialogs::None));
        f.answerChannels();
        // The fake delivers one announcement, so index 1 is out of range even after loading and
        // opens nothing.
        f.screen.openAnnouncement(1);
        QCOMPARE(dialogs.kind(), int(Dialogs::None));
        f.screen.openAnnouncement(0);
        QCOMPARE(dialogs.kind(), int(Dialogs::Custom));
        QCOMPARE(dialogs.dialog(), QStringLiteral("ServerInfoScreenAnnouncement"));
        QCOMPARE(dialogs.args().value(QStringLiteral("title")).toString(), QStringLiteral("admin news"));
        // The dialog receives the content as written, with its leading "#" still in place.
        QCOMPARE(dialogs.args().value(QStringLiteral("content")).toString(), QStringLiteral("# admin"));
        // An invalid QVariant is an answer without a value. It is enough to close the dialog and
        // return the kind to None.
        dialogs.answerCurrent(QVariant());
        QCOMPARE(dialogs.kind(), int(Dialogs::None));
        Dialogs::setInstance(nullptr);
    }
};

// The moc include that follows is needed because the Q_OBJECT classes, the two fakes among them,
// are defined in this .cpp and not in a header.
QTEST_MAIN(TestServerInfo)
#include "tst_server_info.moc"

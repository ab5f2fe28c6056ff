// The leaderboards and the titles screen in a window against a scripted backend: badges,
// highlighted rows, tabs by mouse and keyboard, what opens from a row, choosing and saving
// titles, and the card that follows.

#include "CommunityScreens.h"
#include "QuickItems.h"
#include "QuickViews.h"
#include "Screenshots.h"
#include "TestSupport.h"
#include "providers/AppDataProvider.h"
#include "screens/RankingScreen.h"
#include "services/Dialogs.h"
#include "theme/ActiveTheme.h"
#include "transport/TaskRunner.h"

#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {
using QuickItems::click;
using QuickItems::findNamed;
using QuickItems::firstVisibleNamed;
using QuickItems::visibleTexts;

// The first guild alone has the score breakdown, and the last has neither rank nor score, to show
// what the page falls back to. 65.25 is there for the rounding to one decimal, shown as 65.3.
const QByteArray kGuilds = R"({"rankings": [
    {"rank": 1, "guild_id": 11, "name": "黒猫商会", "score": 72.6,
     "scores": {"size": 150, "safety": -5, "activity": 72.6, "history": 10, "economy": 0}},
    {"rank": 2, "guild_id": 12, "name": "白猫団", "score": 70},
    {"rank": 3, "guild_id": 13, "name": "三毛組", "score": 65.25},
    {"rank": 4, "guild_id": 14, "name": "四番手", "score": 60},
    {"guild_id": 15, "name": "番外"}]})";

// Steve and Alex carry the uuids 0001 and 0002 that init() links as the user's main and sub
// accounts, so exactly these two rows are the user's own. The fourth name is long enough to be cut
// at both window sizes.
const QByteArray kPoints = R"({"rankings": [
    {"rank": 1, "mc_name": "Notch", "mc_uuid": "0009", "points": 5000},
    {"rank": 2, "mc_name": "Steve", "mc_uuid": "0001", "points": 1200},
    {"rank": 3, "mc_name": "Alex", "mc_uuid": "0002", "points": 900},
    {"rank": 4, "mc_name": "ALongPlayerNameThatGoesOnAndOnAndOnAndOnAndOnAndOnAndOnAndOnAndOnAndOnAndOnAndOnAndOnAndOnAndOnAndOn", "points": 10}]})";

// The two achievement titles are not neighbours, so the order on screen shows that rows are
// grouped by category. One title has no category and one has a date, for the last heading and the
// date line.
const QByteArray kTitles = R"({"titles": [
    {"id": 1, "name": "開拓者", "category": "achievement", "acquired_at": "2025-04-01T09:30:00Z"},
    {"id": 2, "name": "商人", "category": "monthly_point"},
    {"id": 3, "name": "建築家", "category": "achievement"},
    {"id": 4, "name": "古参"}]})";

// The badge's shown part: the trophy's colour, or the number and its colour.
struct Badge
{
    // When this is true the number is left empty, and the colour is the trophy's, not the
    // number's.
    bool trophy;
    QColor color;
    QString number;
};
// Both children are looked up whichever is shown, because the trophy's visibility decides which of
// them is read. The item passed in must therefore contain a rankTrophy and a rankNumber.
Badge badgeOf(QQuickItem *badge)
{
    QQuickItem *trophy = findNamed(badge, QStringLiteral("rankTrophy"));
    QQuickItem *number = findNamed(badge, QStringLiteral("rankNumber"));
    if (trophy->isVisible())
        return {true, trophy->property("color").value<QColor>(), QString()};
    return {false, number->property("color").value<QColor>(), number->property("text").toString()};
}

// Lets layouts that are still pending run (every item is polished before the next frame), so
// that a click lands where the item is drawn.
void settle(QQuickWindow *window)
{
    // The spy is connected before the frame is asked for, so the swap cannot be missed. update()
    // is needed because a window with nothing to redraw would swap no frame and the wait would run
    // out after two seconds.
    QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
    window->update();
    QVERIFY(swapped.wait(2000));
}

// Keeps the order in which allNamed returns the items, and the tests index into the result by row.
// An item counts as hidden when one of its parents is, so items of a tab that is not shown drop
// out, while those merely scrolled out of view stay.
QList<QQuickItem *> visibleNamed(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> out;
    for (QQuickItem *i : QuickItems::allNamed(root, name))
        if (i->isVisible())
            out << i;
    return out;
}

} // namespace

// init() signs in a fresh account for each test and cleanup() undoes it, while _screens is
// prepared once for the whole run. A test sets the backend first and then opens its screen, since
// loading starts with the view. The view is a local of the test, so it is destroyed before
// cleanup() takes the data provider away.
class TestRankingTitlesViews : public QObject
{
    Q_OBJECT

    CommunityScreens _screens;
    // Owned here and made anew for each test, so a selection or cached data from one test does not
    // reach the next. The global instance is only a raw pointer to it.
    std::unique_ptr<AppDataProvider> _appData;

    // Returns null when the QML does not load or the window is not exposed in time, so callers
    // verify the result before using it. The caller owns the window and closes it by letting the
    // pointer go.
    std::unique_ptr<QQuickView> open(const QString &qml, QSize size = {900, 900})
    {
        auto view = std::make_unique<QQuickView>();
        QuickViews::open(*view, QUrl(QStringLiteral("qrc:/Zelora/qml/") + qml), size);
        if (view->status() != QQuickView::Ready || !QTest::qWaitForWindowExposed(view.get()))
            return nullptr;
        return view;
    }
    // Counts the requests for one exact target, query included. The tests use it to tell a tab
    // that was kept from one that was loaded again.
    int requests(const QByteArray &target) const { return _screens.stack->requestsTo(target); }
private slots:
    void initTestCase() { QVERIFY(_screens.prepare()); }
    void cleanupTestCase() { _screens.finish(); }
    void init()
    {
        _screens.signIn(QStringLiteral("r@example.com"), {},
                        R"({"minecraft": {"main": {"mc_name": "Steve", "mc_uuid": "0001"},
                                          "sub": {"mc_name": "Alex", "mc_uuid": "0002"}}})");
        // The linked accounts must be known before a screen opens, because the highlighted rows
        // depend on them. An error here stops the test early instead of showing up later as a
        // missing highlight.
        QVERIFY(!runTask(done(_screens.stack->authProvider->refreshAccount())).error);
        _appData = std::make_unique<AppDataProvider>();
        AppDataProvider::setInstance(_appData.get());
    }
    void cleanup()
    {
        // The global pointer is cleared before the object it points to is destroyed, and signing
        // out comes last.
        AppDataProvider::setInstance(nullptr);
        _appData.reset();
        _screens.signOut();
    }

    // The guild tab, then the points tab by Ctrl+Tab: badges by rank, the user's own rows
    // highlighted, a card opening its guild and a head its player; each tab loaded once.
    void rankingTabs_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        QTest::newRow("wide-light") << QSize(1200, 800) << false;
        QTest::newRow("narrow-dark") << QSize(480, 900) << true;
    }
    void rankingTabs()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        _screens.useTheme(dark);
        TestSupport::LogCapture log;
        // Only the guild and points tabs have entries. The other two get an empty list, which the
        // step to the last tab relies on to see the empty text.
        _screens.backend = [](const ScriptedRequest &r) {
            if (r.target == "/rankings/guild?page=1")
                return ScriptedAnswer::json(200, kGuilds);
            if (r.target == "/rankings/point?page=1")
                return ScriptedAnswer::json(200, kPoints);
            return ScriptedAnswer::json(200, R"({"rankings": []})");
        };
        auto view = open(QStringLiteral("screens/RankingScreen.qml"), size);
        QVERIFY(view);
        QQuickItem *root = view->rootObject();
        QTRY_VERIFY(visibleTexts(root).contains(QStringLiteral("黒猫商会")));
        // Scores have one decimal: 70 becomes 70.0 and 65.25 becomes 65.3. "150" is the size part
        // of the first guild's breakdown.
        for (const char *shown : {"ランキング", "ギルド", "富豪", "チャット", "通話", "72.6", "70.0", "65.3",
                                  "0.0", "番外", "規模", "150"})
            QVERIFY2(visibleTexts(root).contains(QString::fromUtf8(shown)), shown);
        // The window has been showing the guild tab only, so nothing may have been asked for
        // points yet: a tab loads when it is first shown.
        QCOMPARE(requests("/rankings/point?page=1"), 0);

        const ColorScheme colors = ActiveTheme::instance()->colors();
        const QList<QQuickItem *> badges = visibleNamed(root, QStringLiteral("rankBadge"));
        QCOMPARE(badges.size(), 5);
        const Badge gold = badgeOf(badges[0]), silver = badgeOf(badges[1]), bronze = badgeOf(badges[2]);
        QVERIFY(gold.trophy && silver.trophy && bronze.trophy);
        QCOMPARE(gold.color, QColor(0xFF, 0xD7, 0x00));
        QCOMPARE(silver.color, QColor(0xC0, 0xC0, 0xC0));
        QCOMPARE(bronze.color, QColor(0xCD, 0x7F, 0x32));
        const Badge fourth = badgeOf(badges[3]), none = badgeOf(badges[4]);
        // From fourth place on there is a number instead of a trophy. The guild without a rank
        // reads as 0 and takes the primary colour, so it differs from a real place in both text
        // and colour.
        QVERIFY(!fourth.trophy && !none.trophy);
        QCOMPARE(fourth.number, QStringLiteral("4"));
        QCOMPARE(fourth.color, colors.outline()); // 20 px bold on a card: large text
        QCOMPARE(none.number, QStringLiteral("0"));
        QCOMPARE(none.color, colors.primary());
        Screenshots::keep(view.get(),
                          QStringLiteral("ranking-guild-") + QString::fromLatin1(QTest::currentDataTag()));

        // A card opens its guild.
        settle(view.get());
        // Index 3 is the fourth guild in the reply, with id 14. Clicking a card other than the
        // first shows that the id belongs to the clicked card.
        const QList<QQuickItem *> cards = visibleNamed(root, QStringLiteral("guildCardButton"));
        click(view.get(), cards[3]);
        QTRY_COMPARE(_screens.stack->navigator.pushed, QStringList{QStringLiteral("GuildDetailScreen")});
        QCOMPARE(_screens.stack->navigator.args.first().value(QStringLiteral("guildId")).toLongLong(), 14);

        // Ctrl+Tab: the points tab, loaded now.
        QTest::keyClick(view.get(), Qt::Key_Tab, Qt::ControlModifier);
        QTRY_VERIFY(visibleTexts(root).contains(QStringLiteral("1200 pt")));
        QCOMPARE(findNamed(root, QStringLiteral("rankingTabs"))->property("currentIndex").toInt(), 1);
        // The guild tab's items may still exist, since the tab is kept, but they must not be
        // visible any more.
        QVERIFY(!visibleTexts(root).contains(QStringLiteral("黒猫商会")));
        // Hidden highlights are in this list too, so visibility is what marks a row as the user's
        // own. The name is then found through the highlight's parent, which holds both.
        const QList<QQuickItem *> highlights = QuickItems::allNamed(root, QStringLiteral("rankingHighlight"));
        QStringList own;
        for (QQuickItem *h : highlights) {
            if (h->isVisible())
                own << QuickItems::shownText(findNamed(h->parentItem(), QStringLiteral("rankingName")));
        }
        QCOMPARE(own, (QStringList{QStringLiteral("Steve"), QStringLiteral("Alex")}));
        const QList<QQuickItem *> values = visibleNamed(root, QStringLiteral("rankingValue"));
        QCOMPARE(QuickItems::shownText(values[0]), QStringLiteral("5000 pt"));
        QCOMPARE(values[0]->property("color").value<QColor>(), colors.primary());
        QVERIFY(values[0]->property("font").value<QFont>().bold());
        // The rows' badges: trophies, then the number in the on-surface-variant colour (18 px is
        // not large text, and the outline colour reads below 4.5:1 in some schemes).
        const QList<QQuickItem *> rowBadges = visibleNamed(root, QStringLiteral("rankBadge"));
        QCOMPARE(rowBadges.size(), 4);
        QCOMPARE(badgeOf(rowBadges[2]).color, QColor(0xCD, 0x7F, 0x32));
        QCOMPARE(badgeOf(rowBadges[3]).number, QStringLiteral("4"));
        QCOMPARE(badgeOf(rowBadges[3]).color, colors.onSurfaceVariant());
        // A long name is cut, the value stays whole inside the row.
        QQuickItem *longName = visibleNamed(root, QStringLiteral("rankingName"))[3];
        // Index 3 is the row with the long name, and the next check belongs to the same row. The
        // right edge of its value, in window coordinates, may not pass the window's width, so the
        // name has to give way and not the value.
        QVERIFY(longName->property("truncated").toBool());
        QVERIFY(values[3]->mapToScene(QPointF(values[3]->width(), 0)).x() <= size.width());
        Screenshots::keep(view.get(),
                          QStringLiteral("ranking-points-") + QString::fromLatin1(QTest::currentDataTag()));

        // A head opens the player's pop-up.
        settle(view.get());
        click(view.get(), visibleNamed(root, QStringLiteral("rankingHead"))[0]);
        QTRY_COMPARE(_screens.dialogs->dialog(), QStringLiteral("PlayerPopupDialog"));
        QCOMPARE(_screens.dialogs->args().value(QStringLiteral("playerName")).toString(),
                 QStringLiteral("Notch"));
        // The pop-up is answered with an empty value before the test goes on to the tab keys.
        _screens.dialogs->answerCurrent(QVariant());

        // Round the tabs backwards to the guild tab: kept, not loaded again; F5 reloads it alone.
        QTest::keyClick(view.get(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(visibleTexts(root).contains(QStringLiteral("黒猫商会")));
        // Still one request after coming back, so the tab showed what it had loaded before.
        QCOMPARE(requests("/rankings/guild?page=1"), 1);
        // A step back from the first tab goes round to the last one. That is the "vc" list, and
        // the "tc" tab between is passed over, so its request count stays at zero to the end.
        QTest::keyClick(view.get(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(requests("/rankings/vc?page=1"), 1);
        QTRY_VERIFY(visibleTexts(root).contains(QStringLiteral("ランキングデータがありません")));
        // Forward from the last tab goes round to the guild tab again, so F5 and Ctrl+R below act
        // on a tab that already has its data.
        QTest::keyClick(view.get(), Qt::Key_Tab, Qt::ControlModifier);
        QTRY_VERIFY(visibleTexts(root).contains(QStringLiteral("黒猫商会")));
        auto *controller = root->findChild<RankingScreen *>();
        QVERIFY(controller);
        QTest::keyClick(view.get(), Qt::Key_F5);
        QTRY_COMPARE(requests("/rankings/guild?page=1"), 2);
        // The request is counted when it reaches the server, before the tab has taken the answer.
        // The wait lets the first reload finish, so that Ctrl+R is tested as a reload of its own.
        QTRY_VERIFY(!controller->guildTab()->loading());
        QTest::keyClick(view.get(), Qt::Key_R, Qt::ControlModifier);
        QTRY_COMPARE(requests("/rankings/guild?page=1"), 3);
        // Three guild loads in all, yet points stays at one and "tc" at none: a reload touches the
        // visible tab alone.
        QCOMPARE(requests("/rankings/point?page=1"), 1);
        QCOMPARE(requests("/rankings/tc?page=1"), 0);
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
    }

    // Without a mouse: Tab reaches the tabs and each card with its ring, Enter on a tab shows it,
    // Enter on a card opens the guild.
    void rankingKeyboard()
    {
        TestSupport::LogCapture log;
        _screens.backend = [](const ScriptedRequest &r) {
            if (r.target == "/rankings/guild?page=1")
                return ScriptedAnswer::json(200, kGuilds);
            if (r.target == "/rankings/tc?page=1")
                return ScriptedAnswer::json(200,
                                            R"({"rankings": [{"rank": 1, "mc_name": "Steve", "score": 3}]})");
            return ScriptedAnswer::json(200, R"({"rankings": []})");
        };
        auto view = open(QStringLiteral("screens/RankingScreen.qml"));
        QVERIFY(view);
        QQuickItem *root = view->rootObject();
        QTRY_VERIFY(visibleTexts(root).contains(QStringLiteral("黒猫商会")));
        // Puts the focus at a known place, so the walk with Tab does not depend on what the window
        // focused when it opened.
        root->forceActiveFocus();
        // Presses Tab until the focused item has the wanted object name. It presses before it
        // looks, so it always leaves the current item, even one with that name. Thirty steps bound
        // the walk when no such item can be reached.
        const auto tabTo = [&](const QString &name) {
            for (int i = 0; i < 30; ++i) {
                QTest::keyClick(view.get(), Qt::Key_Tab);
                QQuickItem *focused = view->activeFocusItem();
                if (focused && focused->objectName() == name)
                    return focused;
            }
            // The cast gives this return the same type as the one in the loop, which the lambda's
            // deduced return type requires.
            return static_cast<QQuickItem *>(nullptr);
        };
        QQuickItem *card = tabTo(QStringLiteral("guildCardButton"));
        QVERIFY(card);
        // visualFocus is true only for focus that came by keyboard, and it is what a focus ring is
        // drawn from.
        QVERIFY(card->property("visualFocus").toBool());
        QTest::keyClick(view.get(), Qt::Key_Return);
        QTRY_COMPARE(_screens.stack->navigator.pushed, QStringList{QStringLiteral("GuildDetailScreen")});
        // Guild 11 is the first in the list, so Tab reaches the cards in list order.
        QCOMPARE(_screens.stack->navigator.args.first().value(QStringLiteral("guildId")).toLongLong(), 11);

        // The walk goes on from the card, past the remaining stops and round to the tabs. Tab
        // indices start at 0, so "tab2" is the third tab, the one that loads the "tc" list.
        QQuickItem *chatTab = tabTo(QStringLiteral("tab2"));
        QVERIFY(chatTab);
        QTest::keyClick(view.get(), Qt::Key_Space);
        QTRY_VERIFY(visibleTexts(root).contains(QStringLiteral("Steve")));
        // The head is a stop too: Enter opens the pop-up.
        QVERIFY(tabTo(QStringLiteral("rankingHead")));
        QTest::keyClick(view.get(), Qt::Key_Return);
        QTRY_COMPARE(_screens.dialogs->args().value(QStringLiteral("playerName")).toString(),
                     QStringLiteral("Steve"));
        _screens.dialogs->answerCurrent(QVariant());
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
    }

    // Failed loads: each tab shows its empty text and symbol instead of a spinner.
    void rankingFailures()
    {
        TestSupport::LogCapture log;
        _screens.backend = [](const ScriptedRequest &) {
            return ScriptedAnswer::json(503, R"({"error": "upstream"})");
        };
        auto view = open(QStringLiteral("screens/RankingScreen.qml"), {600, 700});
        QVERIFY(view);
        QQuickItem *root = view->rootObject();
        // One entry for each tab, in the order Ctrl+Tab visits them. The guild tab has its own
        // text and the other three share one, so for those the symbol is checked as well.
        const struct
        {
            const char *text;
            const char *icon;
        } tabs[] = {{"公開ギルドがまだありません", "emoji_events"},
                    {"ランキングデータがありません", "savings"},
                    {"ランキングデータがありません", "chat"},
                    {"ランキングデータがありません", "chat"}};
        for (const auto &t : tabs) {
            QTRY_VERIFY2(visibleTexts(root).contains(QString::fromUtf8(t.text)), t.text);
            QCOMPARE(QuickItems::shownText(firstVisibleNamed(root, QStringLiteral("emptyStateIcon"))),
                     QString::fromLatin1(t.icon));
            // A null result means that no spinner is visible on the shown tab.
            QVERIFY(!firstVisibleNamed(root, QStringLiteral("rankingLoading")));
            QCOMPARE(_screens.stack->bar(), QStringLiteral("サーバーのデータに現在アクセスできません"));
            // Cleared at each step, so the message compared on the next tab has to come from that
            // tab's own failed load.
            MessageBars::instance()->clear();
            // The fourth press goes round to the guild tab again, so the screenshot after the loop
            // shows that tab.
            QTest::keyClick(view.get(), Qt::Key_Tab, Qt::ControlModifier);
        }
        Screenshots::keep(view.get(), QStringLiteral("ranking-empty"));
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
    }

    // Choosing by mouse and keyboard, the refusal of a third, taking a chip off, saving, and the
    // own profile card carrying the new titles afterwards.
    void titles_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        QTest::newRow("wide-light") << QSize(1200, 800) << false;
        QTest::newRow("narrow-dark") << QSize(480, 900) << true;
    }
    void titles()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        _screens.useTheme(dark);
        TestSupport::LogCapture log;
        // The card starts with both slots taken. Title 99 is not in the list of owned titles, and
        // the screen is expected to show it as "#99", not by the name the card gives.
        QByteArray card = R"({"card_number": 42, "mc_name": "Steve",
            "equipped_titles": [{"title_id": 3, "name": "建築家"}, {"title_id": 99, "name": "昔の称号"}]})";
        QByteArray sent;
        _screens.backend = [&](const ScriptedRequest &r) {
            if (r.target == "/account/titles")
                return ScriptedAnswer::json(200, kTitles);
            if (r.target == "/account/profile-card")
                return ScriptedAnswer::json(200, card);
            // Saving is played by swapping the card, so later reads of it return the new titles.
            // The body is kept for comparison. The reply to the save itself lists no titles.
            if (r.target == "/account/profile-card/titles" && r.method == "PUT") {
                sent = r.body;
                card = R"({"card_number": 42, "mc_name": "Steve",
                    "equipped_titles": [{"title_id": 1, "name": "開拓者"}, {"title_id": 2, "name": "商人"}]})";
                return ScriptedAnswer::json(200, R"({"equipped_titles": []})");
            }
            return ScriptedAnswer::json(404, R"({"error": "not_found"})");
        };
        auto view = open(QStringLiteral("screens/TitlesScreen.qml"), size);
        QVERIFY(view);
        QQuickItem *root = view->rootObject();
        // "2/2" counts the unknown title 99 as well, so it takes up a slot until its chip is
        // removed.
        QTRY_VERIFY(
            visibleTexts(root).contains(QStringLiteral("カードに設定中（2/2・タップ順がスロット順）")));
        for (const char *shown : {"称号", "保存", "建築家", "#99", "実績", "月間富豪", "その他", "開拓者",
                                  "取得日: 2025-04-01", "商人", "古参"})
            QVERIFY2(visibleTexts(root).contains(QString::fromUtf8(shown)), shown);
        // The headings are collected in display order, and the title without a category falls
        // under the last one, その他.
        QStringList headings;
        for (QQuickItem *h : visibleNamed(root, QStringLiteral("titlesHeading")))
            headings << QuickItems::shownText(h);
        QCOMPARE(headings, (QStringList{"実績", "月間富豪", "その他"}));
        Screenshots::keep(view.get(),
                          QStringLiteral("titles-") + QString::fromLatin1(QTest::currentDataTag()));

        // Rows in reply order within their heading: 開拓者, 建築家, 商人, 古参.
        settle(view.get());
        // By title id the rows are 1, 3, 2, 4: the grouping puts 建築家 (3) ahead of 商人 (2). The list
        // is fetched once and used to the end, so the rows must survive each change of the choice.
        const QList<QQuickItem *> rows = visibleNamed(root, QStringLiteral("titleToggle"));
        QCOMPARE(rows.size(), 4);
        // The choice is still 3 and 99, both slots full, so choosing title 1 must be refused with
        // a message and leave the count alone.
        click(view.get(), rows[0]);
        QTRY_COMPARE(_screens.stack->bar(), QStringLiteral("称号は最大2つまで設定できます"));
        // The "#99" chip taken off; then 開拓者 joins as slot 2.
        QList<QQuickItem *> chips = visibleNamed(root, QStringLiteral("titleChip"));
        QCOMPARE(chips.size(), 2);
        click(view.get(), chips[1]);
        QTRY_VERIFY(
            visibleTexts(root).contains(QStringLiteral("カードに設定中（1/2・タップ順がスロット順）")));
        QVERIFY(!visibleTexts(root).contains(QStringLiteral("#99")));
        settle(view.get());
        click(view.get(), rows[0]);
        QTRY_VERIFY(
            visibleTexts(root).contains(QStringLiteral("カードに設定中（2/2・タップ順がスロット順）")));
        // The check mark sits beside the toggle, not inside it, so it is looked up from their
        // common parent.
        QCOMPARE(QuickItems::shownText(findNamed(rows[0]->parentItem(), QStringLiteral("titleCheck"))),
                 QStringLiteral("check_box"));

        // By keyboard: Space on the focused 建築家 row takes it off and the focus stays on the
        // row; Space on 商人 makes it slot 2.
        rows[1]->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(view.get(), Qt::Key_Space);
        QTRY_VERIFY(
            visibleTexts(root).contains(QStringLiteral("カードに設定中（1/2・タップ順がスロット順）")));
        QCOMPARE(view->activeFocusItem(), rows[1]);
        QTest::keyClick(view.get(), Qt::Key_Tab);
        // The next row in display order is title 2, so one Tab is enough to reach it.
        QCOMPARE(view->activeFocusItem(), rows[2]);
        QTest::keyClick(view.get(), Qt::Key_Space);
        chips = visibleNamed(root, QStringLiteral("titleChip"));
        QTRY_COMPARE(chips.size(), 2);
        QStringList chipTexts;
        for (QQuickItem *c : visibleNamed(root, QStringLiteral("titleChip")))
            chipTexts << c->property("text").toString();
        QCOMPARE(chipTexts, (QStringList{"開拓者", "商人"}));

        // A chip taken off by keyboard hands the focus on to the next chip.
        QQuickItem *first = visibleNamed(root, QStringLiteral("titleChip"))[0];
        // Two removals in a row: the first chip hands the focus to the one that is left, and when
        // that goes too, no chip remains and the focus has to land on a title row instead of being
        // lost.
        first->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(view.get(), Qt::Key_Return);
        QTRY_COMPARE(visibleNamed(root, QStringLiteral("titleChip")).size(), 1);
        QTRY_COMPARE(view->activeFocusItem(), visibleNamed(root, QStringLiteral("titleChip"))[0]);
        QTest::keyClick(view.get(), Qt::Key_Space);
        QTRY_COMPARE(visibleNamed(root, QStringLiteral("titleChip")).size(), 0);
        QCOMPARE(view->activeFocusItem()->objectName(), QStringLiteral("titleToggle"));
        // The chips' row comes and goes with the choice, and the rows move with it.
        settle(view.get());
        // The choice is empty here, so the order of the two clicks alone sets the slots: title 1
        // first, then title 2.
        click(view.get(), rows[0]);
        QTRY_COMPARE(visibleNamed(root, QStringLiteral("titleChip")).size(), 1);
        settle(view.get());
        click(view.get(), rows[2]);
        QTRY_COMPARE(visibleNamed(root, QStringLiteral("titleChip")).size(), 2);

        click(view.get(), findNamed(root, QStringLiteral("titlesSave")));
        QTRY_COMPARE(_screens.stack->bar(), QStringLiteral("カードに設定する称号を保存しました"));
        // Compared byte for byte, so both the ids and their slot order count. Neither 3 nor 99,
        // which the card held at the start, may be in it.
        QCOMPARE(sent, QByteArray(R"({"title_ids":[1,2]})"));
        // The button is enabled again once the save is over, so the view is not destroyed in the
        // middle of it.
        QTRY_VERIFY(findNamed(root, QStringLiteral("titlesSave"))->isEnabled());
        view.reset();

        // The own card shows the new titles at once.
        auto cardView = open(QStringLiteral("screens/ProfileCardScreen.qml"), size);
        QVERIFY(cardView);
        // The texts are read once, without retrying, because the new titles must already be there
        // when the screen opens. A wait would also let a card pass that shows the old titles
        // first.
        const QStringList cardTexts = visibleTexts(cardView->rootObject());
        QVERIFY(cardTexts.contains(QStringLiteral("開拓者")));
        QVERIFY(cardTexts.contains(QStringLiteral("商人")));
        QVERIFY(!cardTexts.contains(QStringLiteral("建築家")));
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
    }

    // No titles, or a load that fails: the empty text, no spinner, and "保存" cannot be pressed
    // after a failure. F5 loads again.
    void titlesEmpty()
    {
        TestSupport::LogCapture log;
        // Read by the handler at each request, so setting it to true lets the next load succeed.
        // The profile card is answered in both phases, which leaves the titles as the only load
        // that fails.
        bool up = false;
        _screens.backend = [&up](const ScriptedRequest &r) {
            if (r.target == "/account/titles" && !up)
                return ScriptedAnswer::json(500, R"({"error": "internal", "message": "失敗しました"})");
            if (r.target == "/account/titles")
                return ScriptedAnswer::json(200, R"({"titles": []})");
            if (r.target == "/account/profile-card")
                return ScriptedAnswer::json(200, R"({"card_number": 1})");
            return ScriptedAnswer::json(404, R"({"error": "not_found"})");
        };
        auto view = open(QStringLiteral("screens/TitlesScreen.qml"), {600, 700});
        QVERIFY(view);
        QQuickItem *root = view->rootObject();
        const QString empty =
            QStringLiteral("まだ称号を獲得していません。\nランキング上位やイベント参加で獲得できます。");
        QTRY_COMPARE(QuickItems::shownText(firstVisibleNamed(root, QStringLiteral("emptyStateMessage"))),
                     empty);
        // The text is the message from the server's reply, passed on as it is.
        QCOMPARE(_screens.stack->bar(), QStringLiteral("失敗しました"));
        QVERIFY(!findNamed(root, QStringLiteral("titlesLoading"))->isVisible());
        QVERIFY(!findNamed(root, QStringLiteral("titlesSave"))->isEnabled());
        up = true;
        QTest::keyClick(view.get(), Qt::Key_F5);
        // The empty text is the same after a failure and for an account without titles. The save
        // button tells them apart: it becomes usable once the load succeeds, even with nothing to
        // choose.
        QTRY_VERIFY(findNamed(root, QStringLiteral("titlesSave"))->isEnabled());
        QCOMPARE(QuickItems::shownText(firstVisibleNamed(root, QStringLiteral("emptyStateMessage"))), empty);
        QCOMPARE(QuickItems::shownText(firstVisibleNamed(root, QStringLiteral("emptyStateIcon"))),
                 QStringLiteral("military_tech"));
        Screenshots::keep(view.get(), QStringLiteral("titles-empty"));
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
    }
};

QTEST_MAIN(TestRankingTitlesViews)
#include "tst_ranking_titles_views.moc"

// The application without a mouse, over real views: Tab order over the home screen with the
// focus ring, Enter and Space on the shared controls, arrows along rails, tabs and segments,
// dialogs' default action, the first field of each form after its push, and F5 or Ctrl+R on
// the screen on top only.

#include "InstalledTheme.h"
#include "QuickItems.h"
#include "QuickViews.h"
#include "RecordingUrlLauncher.h"
#include "Screenshots.h"
#include "TaskOutcome.h"
#include "TestSupport.h"
#include "platform/Platform.h"
#include "platform/PlatformRegistry.h"
#include "providers/AppDataProvider.h"
#include "screens/HomeScreen.h"
#include "services/Dialogs.h"
#include "signin/SignInStack.h"
#include "theme/AppThemes.h"
#include "theme/Fonts.h"
#include "transport/TaskRunner.h"
#include "utils/AppPaths.h"
#include "widgets/KeepFocusVisible.h"
#include "widgets/KeyScroll.h"
#include "widgets/RoundedImage.h"

#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <memory>
#include <optional>

namespace {

using QuickItems::findNamed;

int g_statusFetches = 0;

QCoro::Task<ServerStatus> countedStatus()
{
    ++g_statusFetches;
    ServerStatus s;
    s.status = QStringLiteral("online");
    s.onlineCount = 1;
    s.players = {QStringLiteral("Steve")};
    co_return s;
}

// The name a test knows a focused control by: its own objectName, else that of the nearest
// item above it that has one.
QString nameOf(QQuickItem *item)
{
    for (; item; item = item->parentItem())
        if (!item->objectName().isEmpty())
            return item->objectName();
    return QString();
}

// Whether the control's focus ring shows.
bool ringShown(QQuickItem *item)
{
    bool shown = false;
    QuickItems::forEach(item, [&](QQuickItem *i) {
        if (i->objectName() == QLatin1String("focusRing") && i->isVisible())
            shown = true;
    });
    return shown;
}

// The controls Tab (or Shift+Tab) visits once round, by name; every one of them must show its
// ring.
QStringList tabRound(QQuickWindow *window, bool backwards)
{
    QStringList names;
    QQuickItem *first = nullptr;
    for (int i = 0; i < 100; ++i) {
        QTest::keyClick(window, Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
        QQuickItem *focused = window->activeFocusItem();
        if (!focused || focused == first)
            break;
        if (!first)
            first = focused;
        if (!ringShown(focused))
            qWarning().noquote() << "no focus ring on" << nameOf(focused);
        names << (ringShown(focused) ? nameOf(focused) : QStringLiteral("(no ring) ") + nameOf(focused));
    }
    return names;
}

QByteArray homeDocument()
{
    return "import QtQuick\nimport Zelora\n"
           "Item { HomeScreen { anchors.fill: parent } NavigatorHost {} DialogHost {} }\n";
}

} // namespace

class TestKeyboard : public QObject
{
    Q_OBJECT

    std::unique_ptr<InstalledTheme> _theme;

    // Everything checked off: a verified user past both gates with a main game account.
    static void throughTheGates(SignInStack &stack)
    {
        // Every request of the views goes to the scripted backend on loopback.
        ApiService::setInstance(stack.api.get());
        stack.signIn(QStringLiteral("keys@example.com"), true);
        stack.rules.completeOnboarding();
        stack.rules.agreeRules();
        stack.rules.load();
        QVERIFY(!runTask(done(stack.authProvider->refreshAccount())).error);
    }

    // Two announcements in the first channel, so the list has entries to walk.
    static void withAnnouncements(SignInStack &stack)
    {
        stack.server.setHandler([&stack](const ScriptedRequest &r) {
            if (r.target.startsWith("/announcements?channel=admin"))
                return ScriptedAnswer::json(
                    200, R"({"announcements": [{"title": "メンテナンス", "content": "本文"},
                                               {"title": "イベント", "content": "本文"}]})");
            if (r.target == "/account/me")
                return ScriptedAnswer::json(200, stack.me);
            return ScriptedAnswer::json(404, R"({"error": "not_found", "message": "x"})");
        });
    }

private slots:
    void initTestCase()
    {
        AppPaths::setAssetsDir(QStringLiteral(VELLIX_OUTPUT_DIR "/data/assets"));
        HomeScreen::setMapScreen(QStringLiteral("AppCard"));
        Fonts::load(); // the icons, for screenshots
    }
    void init()
    {
        g_statusFetches = 0;
        _theme = std::make_unique<InstalledTheme>(ThemeProvider::ThemeMode::Light);
    }
    void cleanup()
    {
        ApiService::setInstance(nullptr);
        _theme.reset();
    }

    // Tab walks every control of the home section in reading order, each with its ring;
    // Shift+Tab walks the same way back.
    void tabReachesEveryControlOfHome_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QStringList>("navigation");
        const QStringList rail = {"railItem0", "railItem1", "railItem2", "railItem3", "railItem4"};
        const QStringList tabs = {"tab0", "tab1", "tab2", "tab3", "tab4"};
        QTest::newRow("wide-light") << QSize(1280, 720) << false << rail;
        QTest::newRow("wide-dark") << QSize(1280, 720) << true << rail;
        QTest::newRow("narrow-light") << QSize(720, 1000) << false << tabs;
        QTest::newRow("narrow-dark") << QSize(720, 1000) << true << tabs;
    }
    void tabReachesEveryControlOfHome()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        QFETCH(QStringList, navigation);
        _theme.reset();
        _theme = std::make_unique<InstalledTheme>(dark ? ThemeProvider::ThemeMode::Dark
                                                       : ThemeProvider::ThemeMode::Light);
        SignInStack stack;
        throughTheGates(stack);
        withAnnouncements(stack);
        AppDataProvider appData(countedStatus);
        AppDataProvider::setInstance(&appData);
        TestSupport::LogCapture log;
        auto view = QuickViews::showDocument(homeDocument(), size, QQuickView::SizeRootObjectToView);
        QVERIFY(view);
        QQuickItem *root = view->rootObject();
        QTRY_VERIFY(findNamed(root, QStringLiteral("announcement1")));
        QTRY_VERIFY(findNamed(root, QStringLiteral("statusTapArea"))->isEnabled());
        // The picture buttons take their height once their pictures are decoded (off the UI
        // thread): the walk starts on a settled page.
        for (int i = 0; i < 4; ++i)
            QTRY_COMPARE(
                findNamed(root, QStringLiteral("pictureButton%1").arg(i))->property("status").toInt(),
                int(RoundedImage::Ready));

        const QStringList section = {"statusTapArea", "joinButton",     "tab0",           "tab1",
                                     "tab2",          "announcement0",  "announcement1",  "menuTile0",
                                     "menuTile1",     "menuTile2",      "menuTile3",      "menuTile4",
                                     "menuTile5",     "pictureButton0", "pictureButton1", "pictureButton2",
                                     "pictureButton3"};
        // The announcement card's tabs share their names with the narrow bar's: tell them apart
        // by order. The wide rail comes before the section; the narrow bar after it.
        const QStringList expected = size.width() > 800 ? navigation + section : section + navigation;
        const QStringList forward = tabRound(view.get(), false);
        QCOMPARE(forward, expected);
        while (nameOf(view->activeFocusItem()) != QLatin1String("menuTile4"))
            QTest::keyClick(view.get(), Qt::Key_Tab);
        Screenshots::keep(view.get(),
                          QStringLiteral("keyboard-home-tile-") + QString::fromUtf8(QTest::currentDataTag()));
        while (nameOf(view->activeFocusItem()) != forward.first())
            QTest::keyClick(view.get(), Qt::Key_Tab);

        // The page scrolled so the last picture is shown whole.
        QQuickItem *last = findNamed(root, QStringLiteral("pictureButton3"));
        QQuickItem *scroll = findNamed(root, QStringLiteral("serverInfoScroll"));
        QTest::keyClick(view.get(), Qt::Key_Tab, Qt::ShiftModifier); // back onto the last stop
        if (size.width() > 800) {
            QCOMPARE(nameOf(view->activeFocusItem()), QStringLiteral("pictureButton3"));
            const QRectF shown = last->mapRectToItem(scroll, last->boundingRect());
            QVERIFY2(shown.top() >= 0 && shown.bottom() <= scroll->height(),
                     "the focused picture is cut off");
        }
        QTest::keyClick(view.get(), Qt::Key_Tab); // and onto the first again

        QStringList backward = tabRound(view.get(), true);
        std::reverse(backward.begin(), backward.end());
        QCOMPARE(backward, expected);
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join(QLatin1Char('\n'))));
        AppDataProvider::setInstance(nullptr);
    }

    // Enter (and Space) act on the focused tile, button, rail item and announcement; a mouse
    // click gives focus without the ring.
    void enterActivatesTheFocusedControl_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("expected"); // the screen pushed, or "section N"
        QTest::newRow("tile, Enter") << "menuTile4" << int(Qt::Key_Return) << "RulesScreen";
        QTest::newRow("tile, keypad Enter") << "menuTile5" << int(Qt::Key_Enter) << "CommandsScreen";
        QTest::newRow("tile, Space") << "menuTile3" << int(Qt::Key_Space) << "ContactScreen";
        QTest::newRow("button, Enter") << "joinButton" << int(Qt::Key_Return) << "JoinServerScreen";
        QTest::newRow("picture, Enter") << "pictureButton3" << int(Qt::Key_Return) << "DonationScreen";
        QTest::newRow("rail, Enter") << "railItem3" << int(Qt::Key_Return) << "section 3";
    }
    void enterActivatesTheFocusedControl()
    {
        QFETCH(QString, control);
        QFETCH(int, key);
        QFETCH(QString, expected);
        SignInStack stack;
        throughTheGates(stack);
        AppDataProvider appData(countedStatus);
        AppDataProvider::setInstance(&appData);
        auto view = QuickViews::showDocument(homeDocument(), {1280, 720}, QQuickView::SizeRootObjectToView);
        QVERIFY(view);
        QQuickItem *root = view->rootObject();
        auto *home = root->findChild<HomeScreen *>();
        QVERIFY(home);
        QTRY_VERIFY(findNamed(root, QStringLiteral("statusTapArea"))->isEnabled());

        QQuickItem *target = nullptr;
        for (int i = 0; i < 40 && !target; ++i) {
            QTest::keyClick(view.get(), Qt::Key_Tab);
            if (nameOf(view->activeFocusItem()) == control)
                target = view->activeFocusItem();
        }
        QVERIFY2(target, qPrintable(control));
        QVERIFY(ringShown(target));
        QTest::keyClick(view.get(), Qt::Key(key));
        if (expected.startsWith(QLatin1String("section ")))
            QCOMPARE(home->selectedIndex(), expected.mid(8).toInt());
        else
            QCOMPARE(stack.navigator.pushed, QStringList{expected});

        // Another control clicked with the mouse takes the focus without the ring.
        // The current rail item is on view however the page has scrolled.
        const QString otherName = control.startsWith(QLatin1String("rail")) ? QStringLiteral("railItem0")
                                                                            : QStringLiteral("railItem2");
        QQuickItem *other = findNamed(root, otherName);
        QuickItems::click(view.get(), other);
        QVERIFY(view->activeFocusItem() != target);
        QCOMPARE(nameOf(view->activeFocusItem()), other->objectName());
        QVERIFY(!ringShown(view->activeFocusItem()));
        QVERIFY(!ringShown(target));
        AppDataProvider::setInstance(nullptr);
    }

    // Arrows move the keyboard focus along the rail, the narrow bar, a tab bar and segmented
    // buttons without choosing; Enter or Space then chooses.
    void arrowsMoveAlongAGroup_data()
    {
        QTest::addColumn<QByteArray>("qml");
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("to");
        QTest::newRow("segments") << QByteArray(
            "SegmentedButtons { id: g; objectName: \"group\"; width: 300; labels: [\"自動\", \"ライト\", "
            "\"ダーク\"]; onActivated: function(i) { g.currentIndex = i } }")
                                  << "segment0" << int(Qt::Key_Right) << "segment1";
        QTest::newRow("segments stop at the end") << QByteArray(
            "SegmentedButtons { id: g; objectName: \"group\"; width: 300; labels: [\"メイン\", \"サブ\"]; "
            "onActivated: function(i) { g.currentIndex = i } }")
                                                  << "segment1" << int(Qt::Key_Right) << "segment1";
        QTest::newRow("tab bar") << QByteArray("AppTabBar { objectName: \"group\"; width: 300; labels: "
                                               "[\"連絡\", \"ショップ\", \"イベント\"] }")
                                 << "tab2" << int(Qt::Key_Left) << "tab1";
        QTest::newRow("rail") << QByteArray(
            "HomeScreenRail { id: r; objectName: \"group\"; height: 400; "
            "sections: [{label: \"a\"}, {label: \"b\"}, {label: \"c\"}, "
            "{label: \"d\"}, {label: \"e\"}]; property int currentIndex: "
            "selectedIndex; onSelected: function(i) { r.selectedIndex = i } }")
                              << "railItem2" << int(Qt::Key_Down) << "railItem3";
        QTest::newRow("narrow bar") << QByteArray(
            "HomeScreenTabBar { id: b; objectName: \"group\"; width: 400; sections: [{label: \"a\", icon: "
            "\"\"}, "
            "{label: \"b\", icon: \"\"}, {label: \"c\", icon: \"\"}, {label: \"d\", icon: \"\"}, "
            "{label: \"e\", icon: \"\"}]; property int currentIndex: "
            "selectedIndex; onSelected: function(i) { b.selectedIndex = i } }")
                                    << "tab1" << int(Qt::Key_Left) << "tab0";
    }
    void arrowsMoveAlongAGroup()
    {
        QFETCH(QByteArray, qml);
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(QString, to);
        TestSupport::LogCapture log;
        auto view = QuickViews::showDocument("import QtQuick\nimport Zelora\nItem { width: 480; height: 480\n"
                                                 + qml + "\n}\n",
                                             {480, 480}, QQuickView::SizeViewToRootObject);
        QVERIFY(view);
        QQuickItem *group = findNamed(view->rootObject(), QStringLiteral("group"));
        QQuickItem *start = findNamed(group, from);
        QVERIFY(start);
        const int before = group->property("currentIndex").toInt();
        start->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(view.get(), Qt::Key(key));
        QQuickItem *focused = view->activeFocusItem();
        QCOMPARE(nameOf(focused), to);
        QVERIFY(ringShown(focused));
        QCOMPARE(group->property("currentIndex").toInt(), before);
        QTest::keyClick(view.get(), Qt::Key_Return);
        QCOMPARE(group->property("currentIndex").toInt(), to.right(1).toInt());
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join(QLatin1Char('\n'))));
    }

    // A disabled button leaves Enter to what is around it; a busy one does not act.
    void enterOnADisabledButtonDoesNothing()
    {
        auto view = QuickViews::showDocument("import QtQuick\nimport Zelora\nItem { width: 300; height: 200\n"
                                             "property int enters: 0\n"
                                             "Keys.onReturnPressed: enters++\n"
                                             "FilledButton { objectName: \"button\"; text: \"送信\"; "
                                             "property int clicks: 0; onClicked: clicks++ }\n"
                                             "}\n",
                                             {300, 200}, QQuickView::SizeViewToRootObject);
        QVERIFY(view);
        QQuickItem *button = findNamed(view->rootObject(), QStringLiteral("button"));
        button->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(view.get(), Qt::Key_Return);
        QCOMPARE(button->property("clicks").toInt(), 1);
        QCOMPARE(view->rootObject()->property("enters").toInt(), 0);
        button->setEnabled(false);
        view->rootObject()->forceActiveFocus();
        QTest::keyClick(view.get(), Qt::Key_Return);
        QCOMPARE(button->property("clicks").toInt(), 1);
        QCOMPARE(view->rootObject()->property("enters").toInt(), 1);
    }

    // Enter takes the dialog's default action, except an irreversible one; Up and Down walk a
    // choice; Escape answers no.
    void dialogKeys_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QVariant>("expected"); // invalid: still open
        QTest::newRow("confirm, Enter") << "confirm" << QList<int>{Qt::Key_Return} << QVariant(true);
        QTest::newRow("confirm, Tab to cancel, Enter")
            << "confirm" << QList<int>{Qt::Key_Tab, Qt::Key_Return} << QVariant(false);
        QTest::newRow("confirm, Escape") << "confirm" << QList<int>{Qt::Key_Escape} << QVariant(false);
        QTest::newRow("irreversible, Enter") << "destructive" << QList<int>{Qt::Key_Return} << QVariant();
        QTest::newRow("irreversible, Escape")
            << "destructive" << QList<int>{Qt::Key_Return, Qt::Key_Escape} << QVariant(false);
        QTest::newRow("choice, Down Down Enter")
            << "choose" << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Return} << QVariant(1);
        QTest::newRow("choice, Escape") << "choose" << QList<int>{Qt::Key_Escape} << QVariant(-1);
    }
    void dialogKeys()
    {
        QFETCH(QString, kind);
        QFETCH(QList<int>, keys);
        QFETCH(QVariant, expected);
        auto view = QuickViews::showDocument("import QtQuick\nimport Zelora\nItem { DialogHost {} }\n",
                                             {480, 640}, QQuickView::SizeRootObjectToView);
        QVERIFY(view);
        Outcome<bool> confirmed;
        Outcome<std::optional<int>> chosen;
        std::optional<QCoro::Task<>> task;
        if (kind == QLatin1String("choose"))
            task.emplace(
                capture(Dialogs::instance()->choose(QStringLiteral("ロール変更"),
                                                    {QStringLiteral("幹部"), QStringLiteral("メンバー")}),
                        &chosen));
        else
            task.emplace(capture(
                Dialogs::instance()->confirm(QStringLiteral("確認"), QStringLiteral("よろしいですか？"),
                                             QStringLiteral("はい"), QStringLiteral("キャンセル"),
                                             kind == QLatin1String("destructive")),
                &confirmed));
        QTRY_VERIFY(findNamed(view->contentItem(), QStringLiteral("dialogTitle"))
                    && findNamed(view->contentItem(), QStringLiteral("dialogTitle"))->isVisible());
        QTest::qWait(200); // the opening transition
        for (int key : keys)
            QTest::keyClick(view.get(), Qt::Key(key));
        if (!expected.isValid()) {
            QTest::qWait(50);
            QVERIFY(!confirmed.finished);
            Dialogs::instance()->answerCurrent(false);
            QTRY_VERIFY(confirmed.finished);
            return;
        }
        if (kind == QLatin1String("choose")) {
            QTRY_VERIFY(chosen.finished);
            QCOMPARE(chosen.value->value_or(-1), expected.toInt());
        } else {
            QTRY_VERIFY(confirmed.finished);
            QCOMPARE(*confirmed.value, expected.toBool());
        }
    }

    // Once a dialog closes the keyboard is back where it was (so Escape still closes the screen),
    // also after two dialogs in a row.
    void dialogGivesTheFocusBack()
    {
        auto view =
            QuickViews::showDocument("import QtQuick\nimport Zelora\nItem { FilledButton { objectName: "
                                     "\"opener\"; text: \"x\" } DialogHost {} }\n",
                                     {480, 640}, QQuickView::SizeRootObjectToView);
        QVERIFY(view);
        QQuickItem *opener = findNamed(view->contentItem(), QStringLiteral("opener"));
        opener->forceActiveFocus(Qt::TabFocusReason);
        auto ask = [] {
            return Dialogs::instance()->confirm(QStringLiteral("確認"), QStringLiteral("よろしいですか？"),
                                                QStringLiteral("はい"));
        };
        Outcome<bool> first;
        auto firstTask = capture(ask(), &first);
        QTRY_VERIFY(findNamed(view->contentItem(), QStringLiteral("dialogTitle"))->isVisible());
        QTest::qWait(200);
        QVERIFY(view->activeFocusItem() != opener);
        QTest::keyClick(view.get(), Qt::Key_Return);
        QTRY_VERIFY(first.finished);
        // The second question follows at once, while the first is still fading out.
        Outcome<bool> second;
        auto secondTask = capture(ask(), &second);
        QTest::qWait(200);
        QVERIFY(view->activeFocusItem() != opener);
        QTest::keyClick(view.get(), Qt::Key_Escape);
        QTRY_VERIFY(second.finished);
        QCOMPARE(*second.value, false);
        QTRY_COMPARE(view->activeFocusItem(), opener);
    }

    // Each form opens with its first field focused once the push has ended: typing at once
    // lands in it.
    void formsFocusTheirFirstField_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::newRow("sign-in") << "EmailLoginScreen";
        QTest::newRow("registration") << "EmailRegisterScreen";
        QTest::newRow("password reset") << "PasswordResetScreen";
    }
    void formsFocusTheirFirstField()
    {
        QFETCH(QString, screen);
        SignInStack stack;
        Navigator::setInstance(nullptr);
        TestSupport::LogCapture log;
        auto view = QuickViews::showDocument(homeDocument(), {1280, 720}, QQuickView::SizeRootObjectToView);
        QVERIFY(view);
        QQuickItem *stackView = findNamed(view->rootObject(), QStringLiteral("navigatorStack"));
        Outcome<QVariant> closed;
        auto t = capture(Navigator::instance()->push(screen), &closed);
        QTRY_COMPARE(stackView->property("depth").toInt(), 1);
        QTRY_VERIFY(!stackView->property("busy").toBool());
        auto *page = qvariant_cast<QQuickItem *>(stackView->property("currentItem"));
        QQuickItem *email = findNamed(findNamed(page, QStringLiteral("email")), QStringLiteral("field"));
        QVERIFY(email);
        QVERIFY(email->hasActiveFocus());
        for (const char c : QByteArray("me@example.com"))
            QTest::keyClick(view.get(), c);
        QCOMPARE(email->property("text").toString(), QStringLiteral("me@example.com"));
        Screenshots::keep(view.get(), QStringLiteral("keyboard-form-") + screen);

        // The sign-in screen under it is out of reach while it is covered, and gets its focus
        // back when the form closes.
        QQuickItem *opener = findNamed(view->rootObject(), QStringLiteral("email"));
        QVERIFY(opener && !opener->isEnabled());
        QTest::keyClick(view.get(), Qt::Key_Escape);
        QTRY_VERIFY(closed.finished);
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join(QLatin1Char('\n'))));
    }

    // The sign-in choice opens the e-mail form with Enter, the form has the focus, and Escape
    // brings the focus back to the button that opened it, ring and all.
    void focusComesBackToTheOpener()
    {
        SignInStack stack;
        Navigator::setInstance(nullptr);
        auto view = QuickViews::showDocument(homeDocument(), {1280, 720}, QQuickView::SizeRootObjectToView);
        QVERIFY(view);
        QQuickItem *opener = nullptr;
        for (int i = 0; i < 10 && !opener; ++i) {
            QTest::keyClick(view.get(), Qt::Key_Tab);
            if (nameOf(view->activeFocusItem()) == QLatin1String("email"))
                opener = view->activeFocusItem();
        }
        QVERIFY(opener);
        QTest::keyClick(view.get(), Qt::Key_Return);
        QTRY_COMPARE(Navigator::instance()->top(), QStringLiteral("EmailLoginScreen"));
        QTRY_COMPARE(view->activeFocusItem()->objectName(), QStringLiteral("field"));
        QTest::qWait(250);
        QTest::keyClick(view.get(), Qt::Key_Escape);
        QTRY_COMPARE(Navigator::instance()->depth(), 0);
        QTRY_COMPARE(view->activeFocusItem(), opener);
        QVERIFY(ringShown(opener));
    }

    // F5 and Ctrl+R refresh the screen on top: the pushed account link screen asks for the
    // account again, the home section under it does not; once it is closed, the home section
    // refreshes again.
    void refreshKeysReachOnlyTheScreenOnTop()
    {
        SignInStack stack;
        throughTheGates(stack);
        Navigator::setInstance(nullptr);
        AppDataProvider appData(countedStatus);
        AppDataProvider::setInstance(&appData);
        TestSupport::LogCapture log;
        auto view = QuickViews::showDocument(homeDocument(), {1280, 720}, QQuickView::SizeRootObjectToView);
        QVERIFY(view);
        QQuickItem *root = view->rootObject();
        QTRY_VERIFY(findNamed(root, QStringLiteral("wideLayout")));
        QTRY_VERIFY(findNamed(root, QStringLiteral("statusTapArea"))->isEnabled());
        QTest::qWait(100); // the section's first load
        const int loads = g_statusFetches;

        // The home section alone.
        QTest::keyClick(view.get(), Qt::Key_F5);
        QTRY_COMPARE(g_statusFetches, loads + 1);
        const int meBefore = stack.requestsTo("/account/me");

        Outcome<QVariant> closed;
        auto t = capture(Navigator::instance()->push(QStringLiteral("AccountLinkScreen")), &closed);
        QQuickItem *stackView = findNamed(root, QStringLiteral("navigatorStack"));
        QTRY_COMPARE(stackView->property("depth").toInt(), 1);
        QTRY_VERIFY(!stackView->property("busy").toBool());
        QTest::keyClick(view.get(), Qt::Key_F5);
        QTRY_COMPARE(stack.requestsTo("/account/me"), meBefore + 1);
        // A refresh under way takes no second one: Ctrl+R waits until the answer is in.
        QQuickItem *spinner = findNamed(stackView, QStringLiteral("pullIndicator"));
        QVERIFY(spinner);
        QTRY_VERIFY(!spinner->isVisible());
        QTest::keyClick(view.get(), Qt::Key_R, Qt::ControlModifier);
        QTRY_COMPARE(stack.requestsTo("/account/me"), meBefore + 2);
        QCOMPARE(g_statusFetches, loads + 1);

        Navigator::instance()->pop();
        QTRY_VERIFY(closed.finished);
        QTRY_COMPARE(stackView->property("depth").toInt(), 0);
        QTest::keyClick(view.get(), Qt::Key_F5);
        QTRY_COMPARE(g_statusFetches, loads + 2);
        QCOMPARE(stack.requestsTo("/account/me"), meBefore + 2);
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join(QLatin1Char('\n'))));
        AppDataProvider::setInstance(nullptr);
    }

    // Each link target of a Markdown text is a keyboard stop between the controls around it,
    // marked while it has the focus; Enter opens it through the launcher.
    void markdownLinksAreKeyboardStops()
    {
        RecordingUrlLauncher launcher;
        PlatformRegistry registry;
        registry.add(QStringLiteral("url_launcher"), &launcher);
        Platform::setRegistry(&registry);
        TestSupport::LogCapture log;
        auto view = QuickViews::showDocument(
            "import QtQuick\nimport Zelora\nColumn { width: 400\n"
            "TextButton { objectName: \"before\"; text: \"前\" }\n"
            "MarkdownView { objectName: \"markdown\"; width: 400; markdown: "
            "\"[一つ目](https://example.com/a) と "
            "**[二つ目](https://example.com/b)**、もう一度 [一つ目](https://example.com/a)、[空]()\" }\n"
            "TextButton { objectName: \"after\"; text: \"後\" }\n}\n",
            {400, 300}, QQuickView::SizeViewToRootObject);
        QVERIFY(view);
        QQuickItem *root = view->rootObject();
        QQuickItem *markdown = findNamed(root, QStringLiteral("markdown"));
        findNamed(root, QStringLiteral("before"))->forceActiveFocus(Qt::TabFocusReason);
        const QString plain = markdown->property("text").toString();

        QTest::keyClick(view.get(), Qt::Key_Tab);
        QCOMPARE(view->activeFocusItem(), markdown);
        QVERIFY(ringShown(markdown));
        QVERIFY(markdown->property("text").toString() != plain); // the first link is marked
        QTest::keyClick(view.get(), Qt::Key_Tab);
        QCOMPARE(view->activeFocusItem(), markdown);
        QTest::keyClick(view.get(), Qt::Key_Return);
        QCOMPARE(launcher.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.com/b"))});
        // Two targets only: the repeated one and the empty one are no stops.
        QTest::keyClick(view.get(), Qt::Key_Tab);
        QCOMPARE(nameOf(view->activeFocusItem()), QStringLiteral("after"));
        QCOMPARE(markdown->property("text").toString(), plain);
        QTest::keyClick(view.get(), Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(view->activeFocusItem(), markdown);
        QTest::keyClick(view.get(), Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(nameOf(view->activeFocusItem()), QStringLiteral("before"));
        Platform::setRegistry(nullptr);
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join(QLatin1Char('\n'))));
    }

    // The ring's colours stand out 3:1 from everything they are drawn against, in all sixteen
    // schemes: the primary colour on the page, cards, dialogs and selected fills; the icon
    // colour around icon buttons; the colour made for the primary bar on the narrow tab bar.
    void focusRingContrast_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<bool>("dark");
        for (const AppThemeDefinition &t : AppThemes::all()) {
            QTest::addRow("%s light", qPrintable(t.id)) << t.id << false;
            QTest::addRow("%s dark", qPrintable(t.id)) << t.id << true;
        }
    }
    void focusRingContrast()
    {
        QFETCH(QString, theme);
        QFETCH(bool, dark);
        const ColorScheme c = AppThemes::build(AppThemes::byId(theme), dark ? AppThemes::Brightness::Dark
                                                                            : AppThemes::Brightness::Light)
                                  .colors;
        const auto luminance = [](const QColor &color) {
            const auto channel = [](qreal v) {
                return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF())
                   + 0.0722 * channel(color.blueF());
        };
        const auto ratio = [&](const QColor &a, const QColor &b) {
            const qreal la = luminance(a), lb = luminance(b);
            return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
        };
        const QList<std::tuple<const char *, QColor, QColor>> pairs = {
            {"primary on surface", c.primary(), c.surface()},
            {"primary on background", c.primary(), c.background()},
            {"primary on a card", c.primary(), c.surfaceContainerLow()},
            {"primary on a dialog", c.primary(), c.surfaceContainerHigh()},
            {"primary on a field", c.primary(), c.surfaceContainerHighest()},
            {"primary on a selected segment", c.primary(), c.secondaryContainer()},
            {"icon colour on surface", c.onSurfaceVariant(), c.surface()},
            {"icon colour on a dialog", c.onSurfaceVariant(), c.surfaceContainerHigh()},
            {"bar ring on the bar", c.onPrimary(), c.primary()},
        };
        for (const auto &[what, ring, under] : pairs)
            QVERIFY2(
                ratio(ring, under) >= 3.0,
                qPrintable(
                    QStringLiteral("%1: %2").arg(QLatin1String(what)).arg(ratio(ring, under), 0, 'f', 2)));
    }

    // A page of text alone reads without a mouse: Page Down, End and Home move its scroll
    // area, and the back arrow is the one stop.
    void textPagesScrollWithTheKeys_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        QTest::newRow("commands-wide-light") << QSize(1280, 720) << false;
        QTest::newRow("commands-narrow-dark") << QSize(720, 1000) << true;
    }
    void textPagesScrollWithTheKeys()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        _theme.reset();
        _theme = std::make_unique<InstalledTheme>(dark ? ThemeProvider::ThemeMode::Dark
                                                       : ThemeProvider::ThemeMode::Light);
        SignInStack stack;
        Navigator::setInstance(nullptr);
        TestSupport::LogCapture log;
        auto view = QuickViews::showDocument(homeDocument(), size, QQuickView::SizeRootObjectToView);
        QVERIFY(view);
        QQuickItem *stackView = findNamed(view->rootObject(), QStringLiteral("navigatorStack"));
        Outcome<QVariant> closed;
        auto t = capture(Navigator::instance()->push(QStringLiteral("CommandsScreen")), &closed);
        QTRY_COMPARE(stackView->property("depth").toInt(), 1);
        QTRY_VERIFY(!stackView->property("busy").toBool());
        auto *page = qvariant_cast<QQuickItem *>(stackView->property("currentItem"));
        QQuickItem *area = KeyScroll::scrollArea(page);
        QVERIFY(area);
        QCOMPARE(area->property("contentY").toReal(), 0.0);
        QTest::keyClick(view.get(), Qt::Key_PageDown);
        QVERIFY(area->property("contentY").toReal() >= area->height() - 48 - 1);
        QTest::keyClick(view.get(), Qt::Key_Tab);
        QCOMPARE(nameOf(view->activeFocusItem()), QStringLiteral("appBarBack"));
        Screenshots::keep(view.get(),
                          QStringLiteral("keyboard-") + QString::fromUtf8(QTest::currentDataTag()));
        QTest::keyClick(view.get(), Qt::Key_End);
        QCOMPARE(area->property("contentY").toReal(),
                 area->property("contentHeight").toReal() - area->height());
        QTest::keyClick(view.get(), Qt::Key_Home);
        QCOMPARE(area->property("contentY").toReal(), 0.0);
        QTest::keyClick(view.get(), Qt::Key_Return); // the back arrow
        QTRY_VERIFY(closed.finished);
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join(QLatin1Char('\n'))));
    }

    // Where a focused item is scrolled to: whole with a margin, or its top when it is taller
    // than the view, never past the ends.
    void scrollTarget_data()
    {
        QTest::addColumn<qreal>("contentY");
        QTest::addColumn<QRectF>("rect"); // in the view's coordinates
        QTest::addColumn<qreal>("expected");
        // A view 400 high over content from 0 to 1000, margin 16.
        QTest::newRow("already shown") << 100.0 << QRectF(0, 100, 50, 40) << 100.0;
        QTest::newRow("below") << 100.0 << QRectF(0, 380, 50, 40) << 136.0;
        QTest::newRow("above") << 300.0 << QRectF(0, -60, 50, 40) << 224.0;
        QTest::newRow("taller than the view") << 0.0 << QRectF(0, 200, 50, 600) << 184.0;
        QTest::newRow("not past the end") << 590.0 << QRectF(0, 380, 50, 40) << 600.0;
        QTest::newRow("not before the start") << 10.0 << QRectF(0, -5, 50, 40) << 0.0;
    }
    void scrollTarget()
    {
        QFETCH(qreal, contentY);
        QFETCH(QRectF, rect);
        QFETCH(qreal, expected);
        QCOMPARE(KeepFocusVisible::scrolledTo(contentY, 400, rect, 16, 0, 600), expected);
    }
};

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"

// The conversation list and a conversation in a window against a scripted backend: the empty
// list, rows with unread counts and an unlinked player, day headings and bubble colours, Enter
// and Shift+Enter, an input method's Enter, the delete menu and a failed send.

#include "CommunityScreens.h"
#include "QuickItems.h"
#include "QuickViews.h"
#include "Screenshots.h"
#include "TestSupport.h"
#include "screens/ChatRoomScreen.h"
#include "services/Dialogs.h"
#include "theme/ActiveTheme.h"
#include "transport/TaskRunner.h"

#include <QGuiApplication>
#include <QInputMethodEvent>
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

// The second row has neither uuid nor name, the case of an unlinked player, and the third has a
// date without a time of day. conversationList() picks its rows by this order, so a new row
// belongs at the end. "u-alex" is also the peer that openRoom() opens.
const QByteArray kConversations = R"({"conversations": [
    {"peer_mc_uuid": "u-alex", "peer_mc_name": "Alex", "last_message": "明日の夜、村の交易所で会いましょう。ダイヤも持っていきます", "last_sent_at": "2026-12-14T21:05:00Z", "unread": 3},
    {"peer_mc_uuid": null, "peer_mc_name": null, "last_message": "ありがとう", "last_sent_at": "2026-11-30T08:00:00Z", "unread": 0},
    {"peer_mc_uuid": "u-mint", "peer_mc_name": "mint", "last_message": "了解", "last_sent_at": "2026-12-01", "unread": 0}]})";

// Messages over three days, every third one mine (account 7).
QByteArray windowOf(int count, qint64 firstId = 100)
{
    // Builds the answer to one messages request, with ids rising by one from `firstId`. `count`
    // must be above zero if messages are wanted: with zero the loop is skipped, so the division
    // below is never reached.
    QByteArrayList parts;
    for (int i = 0; i < count; ++i) {
        const qint64 id = firstId + i;
        // Integer division splits the window into thirds, and ten is added further down. With 60
        // messages, 0 to 19 fall on December 11, 20 to 39 on the 12th and 40 to 59 on the 13th.
        // With 4 messages the days are 11, 11, 12 and 13.
        const int day = 1 + i * 3 / count;
        // Every fifth message is long enough to need wrapping in a narrow window. The first long
        // one is at index 4, so a window of 4 messages has short ones only.
        const QString body = i % 5 == 4
                                 ? QStringLiteral("長めのメッセージ：ネザーの要塞は東に200ブロック、ブレイズ"
                                                  "が多いので気をつけて。エンダーパールも集めよう。")
                                 : QStringLiteral("メッセージ %1").arg(id);
        // Each arg() fills the lowest placeholder still left, so the order of the calls is the
        // order of the numbers. The body goes in unescaped: a quote or a backslash in it would
        // break the JSON, and a percent sign with a digit would swallow a later argument. The hour
        // starts again at 10 after ten messages, so only the ids rise without a break.
        parts
            << QStringLiteral(
                   R"({"id": %1, "sender_account_id": %2, "body": "%3", "sent_at": "2026-12-%4T%5:%6:00Z"})")
                   .arg(id)
                   .arg(i % 3 == 0 ? 7 : 9)
                   .arg(body)
                   .arg(day + 10, 2, 10, QLatin1Char('0'))
                   .arg(10 + i % 10, 2, 10, QLatin1Char('0'))
                   .arg(i % 60, 2, 10, QLatin1Char('0'))
                   .toUtf8();
    }
    // The fingerprint is count, first id and last id. windowOf(60) gives "60:100:159", the same
    // value that conversation() repeats in its "unchanged" answer, so a change here has to be made
    // there too.
    return R"({"fingerprint": ")" + QByteArray::number(count) + ":" + QByteArray::number(firstId) + ":"
           + QByteArray::number(firstId + count - 1) + R"(", "messages": [)" + parts.join(',')
           + R"(], "has_more": true})";
}

void type(QWindow *window, const QByteArray &text)
{
    // Sends one key click per byte, so it is good for ASCII only. Japanese text takes several
    // bytes per character and goes in through input method events instead.
    for (const char c : text)
        QTest::keyClick(window, c);
}

void settle(QQuickWindow *window)
{
    // Waits until a frame requested now has been shown, so that positions read or clicked
    // afterwards come from a finished layout. The spy is made before update(), or a quick frame
    // could be missed. A failed check here returns only from this helper: the test is marked as
    // failed, but its caller goes on.
    QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
    window->update();
    QVERIFY(swapped.wait(2000));
}

} // namespace

// The tests share one CommunityScreens, prepared once, while the sign-in is made and undone around
// each test. A test sets `_screens.backend` before it opens a view, because the screens send
// requests as soon as they load. What the screens do is then read from three places: the items in
// the window, the requests the backend has received, and the recorded navigator, dialogs and
// message bar.
class TestChatViews : public QObject
{
    Q_OBJECT

    CommunityScreens _screens;

    std::unique_ptr<QQuickView> open(const QString &qml, QSize size, const QVariantMap &properties = {})
    {
        // Gives back null when the page does not load or its window does not appear. QVERIFY
        // cannot be used in here, since it returns without a value, so each caller checks the
        // pointer itself.
        auto view = std::make_unique<QQuickView>();
        QuickViews::open(*view, QUrl(QStringLiteral("qrc:/Zelora/qml/") + qml), size, properties);
        if (view->status() != QQuickView::Ready || !QTest::qWaitForWindowExposed(view.get()))
            return nullptr;
        return view;
    }
    std::unique_ptr<QQuickView> openRoom(QSize size = {900, 800})
    {
        // The uuid given here comes back as "to_mc_uuid" in the request that typingAndSending()
        // compares byte for byte.
        return open(QStringLiteral("screens/ChatRoomScreen.qml"), size,
                    {{QStringLiteral("peerUuid"), QStringLiteral("u-alex")},
                     {QStringLiteral("peerName"), QStringLiteral("Alex")}});
    }

private slots:
    void initTestCase() { QVERIFY(_screens.prepare()); }
    void cleanupTestCase() { _screens.finish(); }
    void init()
    {
        // The account is synced to the end before the test starts, because the bubbles are told
        // apart by the account id. It has to be 7, the sender that windowOf() gives to every third
        // message; with another id no bubble would count as mine.
        _screens.signIn(QStringLiteral("c@example.com"));
        runTask(done(_screens.stack->authProvider->syncAccount(std::nullopt)));
        QCOMPARE(ChatRoomScreen::myAccountId(), qint64(7));
    }
    void cleanup() { _screens.signOut(); }

    void conversationList_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        QTest::newRow("wide-light") << QSize(1100, 700) << false;
        QTest::newRow("narrow-dark") << QSize(420, 800) << true;
    }
    void conversationList()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        _screens.useTheme(dark);
        TestSupport::LogCapture log;
        // The backend holds this by reference, so assigning a new value later changes the next
        // answer without a new backend.
        QByteArray list = R"({"conversations": []})";
        _screens.backend = [&list](const ScriptedRequest &r) {
            if (r.target == "/chat/conversations")
                return ScriptedAnswer::json(200, list);
            return ScriptedAnswer::json(404, R"({"error": "not_found", "message": "x"})");
        };
        auto view = open(QStringLiteral("screens/ChatListScreen.qml"), size);
        QVERIFY(view);
        QQuickItem *root = view->rootObject();
        QTRY_VERIFY(firstVisibleNamed(root, QStringLiteral("chatListEmpty")));
        QQuickItem *empty = firstVisibleNamed(root, QStringLiteral("chatListEmpty"));
        QCOMPARE(empty->y(), 120.0);
        QVERIFY(visibleTexts(root).contains(QStringLiteral("チャット")));
        Screenshots::keep(view.get(),
                          QStringLiteral("chat-list-empty-") + QString::fromLatin1(QTest::currentDataTag()));

        // F5 loads again: now three rows.
        list = kConversations;
        QTest::keyClick(view.get(), Qt::Key_F5);
        QTRY_VERIFY(visibleTexts(root).contains(QStringLiteral("Alex")));
        QVERIFY(!firstVisibleNamed(root, QStringLiteral("chatListEmpty")));
        const QStringList texts = visibleTexts(root);
        // Covers the three rows: the label for a missing name, the last message's time without its
        // year, the unread count, and a peer with nothing unread.
        for (const char *shown : {"（連携解除済み）", "12-14 21:05", "3", "mint", "了解"})
            QVERIFY2(texts.contains(QString::fromUtf8(shown)), shown);
        // A date without a time of day must not turn into a label of its own. contains() compares
        // whole strings here, so "12-14 21:05" would not count as a match.
        QVERIFY(!texts.contains(QStringLiteral("12-01")));
        Screenshots::keep(view.get(),
                          QStringLiteral("chat-list-") + QString::fromLatin1(QTest::currentDataTag()));

        // The unlinked row does not open; the first row opens with Enter after Tab.
        settle(view.get());
        // The rows are expected in the order of the answer: 0 is Alex, 1 the unlinked player, 2
        // mint.
        const QList<QQuickItem *> rows = QuickItems::allNamed(root, QStringLiteral("chatRow"));
        QCOMPARE(rows.size(), 3);
        click(view.get(), rows[1]);
        // Nothing is expected to happen, so there is no condition to wait for. The pause gives a
        // wrongly opened page the time to show up in the list.
        QTest::qWait(50);
        QVERIFY(_screens.stack->navigator.pushed.isEmpty());
        // The focus is set with the reason Tab would give, which spares the test from counting the
        // tab stops before the row.
        rows[0]->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(view.get(), Qt::Key_Return);
        QTRY_COMPARE(_screens.stack->navigator.pushed, QStringList{QStringLiteral("ChatRoomScreen")});
        QCOMPARE(_screens.stack->navigator.args.at(0).value("peerName").toString(), QStringLiteral("Alex"));

        // The add button asks for a name.
        click(view.get(), firstVisibleNamed(root, QStringLiteral("chatNewConversation")));
        QTRY_COMPARE(_screens.dialogs->kind(), int(Dialogs::Prompt));
        // An empty QVariant answers the prompt without a name, so no conversation is started and
        // no dialog is left waiting for the next test.
        _screens.dialogs->answerCurrent(QVariant());
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
    }

    // A long conversation: newest at the bottom, day headings, the bubbles' colours, the
    // earlier-messages offer at the top.
    void conversation_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        QTest::newRow("wide-light") << QSize(1100, 760) << false;
        QTest::newRow("narrow-dark") << QSize(420, 800) << true;
    }
    void conversation()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        _screens.useTheme(dark);
        TestSupport::LogCapture log;
        // A request without "known=" gets the full window, and a later poll that names a
        // fingerprint is told that nothing has changed. Everything else lands in the last answer,
        // the history request among them, as its path goes on with a slash and not with a question
        // mark.
        _screens.backend = [](const ScriptedRequest &r) {
            if (r.target.startsWith("/chat/messages?") && !r.target.contains("known="))
                return ScriptedAnswer::json(200, windowOf(60));
            if (r.target.startsWith("/chat/messages?"))
                return ScriptedAnswer::json(200, R"({"unchanged": true, "fingerprint": "60:100:159"})");
            return ScriptedAnswer::json(200, R"({"messages": [], "has_more": false})");
        };
        auto view = openRoom(size);
        QVERIFY(view);
        QQuickItem *root = view->rootObject();
        QTRY_VERIFY(firstVisibleNamed(root, QStringLiteral("chatView")));
        QVERIFY(visibleTexts(root).contains(QStringLiteral("Alex")));
        settle(view.get());
        // The newest message is on view at the bottom, above the input bar.
        QQuickItem *list = findNamed(root, QStringLiteral("chatList"));
        QVERIFY(list->property("atYEnd").toBool());
        const ColorScheme colors = ActiveTheme::instance()->colors();
        // Items that exist but are hidden are left out, as only bubbles on view have a position
        // worth checking.
        QList<QQuickItem *> bubbles;
        for (QQuickItem *b : QuickItems::allNamed(root, QStringLiteral("chatBubble")))
            if (b->isVisible())
                bubbles << b;
        QVERIFY(bubbles.size() >= 3);
        int mine = 0, theirs = 0;
        for (QQuickItem *b : bubbles) {
            QQuickItem *text = findNamed(b, QStringLiteral("chatBubbleText"));
            const QColor fill = b->property("color").value<QColor>();
            const QColor ink = text->property("color").value<QColor>();
            // The fill colour decides whose bubble it is, and the text colour has to be the
            // partner of that fill. An own bubble must also end within 40 pixels of the window's
            // right edge: beyond x = 1060 in the 1100 wide window, beyond 380 in the 420 wide one.
            if (fill == colors.primary()) {
                QCOMPARE(ink, colors.onPrimary());
                QVERIFY(b->mapToScene(QPointF(b->width(), 0)).x() > size.width() - 40);
                ++mine;
            } else {
                QCOMPARE(fill, colors.surfaceContainerHighest());
                QCOMPARE(ink, colors.onSurfaceVariant());
                ++theirs;
            }
        }
        // Without this the loop would pass even if all bubbles had the same colour and one branch
        // never ran.
        QVERIFY(mine > 0 && theirs > 0);
        // The last 20 messages are from December 13, so this is the heading near the bottom. The
        // expected text is made with today's date because the wording may depend on it.
        QVERIFY(
            visibleTexts(root).contains(ChatViewModel::dayText(QDate(2026, 12, 13), QDate::currentDate())));
        // Only the peer's messages carry a head.
        QVERIFY(firstVisibleNamed(root, QStringLiteral("chatPeerHead")));
        // The send button appears with text.
        QVERIFY(!firstVisibleNamed(root, QStringLiteral("chatSend")));
        Screenshots::keep(view.get(),
                          QStringLiteral("chat-room-") + QString::fromLatin1(QTest::currentDataTag()));

        // Scrolled to the top: older messages are asked for, and the answer turns the offer off.
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        // The history request gets an empty list with "has_more" false. The first check shows that
        // the request was sent, the second that its answer was used.
        QTRY_VERIFY(!_screens.requestsTo("GET", "/chat/messages/history").isEmpty());
        QTRY_VERIFY(!firstVisibleNamed(root, QStringLiteral("chatEarlierBar")));
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
    }

    // Enter sends (trimmed), Shift+Enter breaks the line, an input method's Enter never sends.
    void typingAndSending()
    {
        // Counts every request that is not a POST, so the opening load is the first one.
        int polls = 0;
        _screens.backend = [&polls](const ScriptedRequest &r) {
            if (r.method == "POST")
                return ScriptedAnswer::json(200, R"({"id": 200})");
            ++polls;
            return ScriptedAnswer::json(200, windowOf(4));
        };
        auto view = openRoom();
        QVERIFY(view);
        QQuickItem *root = view->rootObject();
        QTRY_VERIFY(firstVisibleNamed(root, QStringLiteral("chatView")));
        // The named item wraps the actual text field and hands it out as "area". Focus, text and
        // input method events all have to go to that inner item.
        QQuickItem *area =
            findNamed(root, QStringLiteral("chatInput"))->property("area").value<QQuickItem *>();
        QVERIFY(area);
        area->forceActiveFocus();

        type(view.get(), "hi");
        QTest::keyClick(view.get(), Qt::Key_Return, Qt::ShiftModifier);
        type(view.get(), "there ");
        // The space at the end is still in the field here. It is missing only from the request
        // body further down, so the trimming belongs to sending and not to typing.
        QCOMPARE(area->property("text").toString(), QStringLiteral("hi\nthere "));
        QTRY_VERIFY(firstVisibleNamed(root, QStringLiteral("chatSend")));
        QVERIFY(_screens.requestsTo("POST", "/chat/messages").isEmpty());

        QTest::keyClick(view.get(), Qt::Key_Return);
        QTRY_COMPARE(_screens.requestsTo("POST", "/chat/messages").size(), 1);
        // A byte comparison, so the order of the keys counts as well. In the raw string \n is a
        // backslash and an n, the JSON escape for the line break typed with Shift+Enter.
        QCOMPARE(_screens.requestsTo("POST", "/chat/messages").at(0).body,
                 QByteArray(R"({"to_mc_uuid":"u-alex","body":"hi\nthere"})"));
        QCOMPARE(area->property("text").toString(), QString());
        // One request came from opening the room, so a second means that the messages were asked
        // for again.
        QTRY_VERIFY(polls >= 2);

        // Composing Japanese: the Enter that confirms the conversion does not send.
        QInputMethodEvent preedit(QStringLiteral("にほん"), {});
        QCoreApplication::sendEvent(area, &preedit);
        QVERIFY(area->property("inputMethodComposing").toBool());
        QTest::keyClick(view.get(), Qt::Key_Return);
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("日本"));
        QCoreApplication::sendEvent(area, &commit);
        // The exact comparison also shows that the Enter has left no line break behind.
        QCOMPARE(area->property("text").toString(), QStringLiteral("日本"));
        QTest::qWait(50);
        // Still the one request from the first half of the test. The pause before it leaves time
        // for a second one to arrive.
        QCOMPARE(_screens.requestsTo("POST", "/chat/messages").size(), 1);
    }

    // A right click on an own message offers "削除", which asks first; a failed send puts the
    // text back.
    void deleteMenuAndFailedSend()
    {
        // Only POST fails, so the room loads as usual and the send alone is refused. The message
        // in this answer is what the bar must show at the end.
        _screens.backend = [](const ScriptedRequest &r) {
            if (r.method == "POST")
                return ScriptedAnswer::json(
                    503, R"({"error": "unavailable", "message": "ただいま送信できません"})");
            return ScriptedAnswer::json(200, windowOf(4));
        };
        auto view = openRoom({700, 600});
        QVERIFY(view);
        QQuickItem *root = view->rootObject();
        QTRY_VERIFY(firstVisibleNamed(root, QStringLiteral("chatView")));
        settle(view.get());
        // Message 100 (the oldest) and 103 are mine; 101 is Alex's.
        QList<QQuickItem *> mineBubbles, theirBubbles;
        // Sorted by fill colour, as in conversation(). Each group keeps the order of the search,
        // and the test uses the first visible bubble of each.
        for (QQuickItem *b : QuickItems::allNamed(root, QStringLiteral("chatBubble"))) {
            if (!b->isVisible())
                continue;
            (b->property("color").value<QColor>() == ActiveTheme::instance()->colors().primary()
                 ? mineBubbles
                 : theirBubbles)
                << b;
        }
        QVERIFY(!mineBubbles.isEmpty() && !theirBubbles.isEmpty());
        const QPoint theirs = theirBubbles[0]->mapToScene(QPointF(10, 10)).toPoint();
        QTest::mouseClick(view.get(), Qt::RightButton, {}, theirs);
        QTest::qWait(100);
        QVERIFY(!firstVisibleNamed(root, QStringLiteral("chatDeleteItem")));

        const QPoint mine = mineBubbles[0]->mapToScene(QPointF(10, 10)).toPoint();
        QTest::mouseClick(view.get(), Qt::RightButton, {}, mine);
        QQuickItem *item = nullptr;
        // The search starts at the window's content item and not at the page, so a menu laid over
        // the page is found too. The assignment is inside the condition, so each retry looks again
        // and the last result is kept for the click.
        QTRY_VERIFY((item = firstVisibleNamed(view->contentItem(), QStringLiteral("chatDeleteItem"))));
        Screenshots::keep(view.get(), QStringLiteral("chat-delete-menu"));
        // The menu has to stand still first, as the click goes to the place where the item is at
        // that moment.
        settle(view.get());
        click(view.get(), item);
        QTRY_COMPARE(_screens.dialogs->kind(), int(Dialogs::Confirm));
        QCOMPARE(_screens.dialogs->title(), QStringLiteral("メッセージを削除"));
        // Declining ends the dialog without deleting anything, so the conversation is unchanged
        // for the second half of the test.
        _screens.dialogs->answerCurrent(false);

        QQuickItem *area =
            findNamed(root, QStringLiteral("chatInput"))->property("area").value<QQuickItem *>();
        area->forceActiveFocus();
        type(view.get(), "lost?");
        QTest::keyClick(view.get(), Qt::Key_Return);
        QTRY_COMPARE(area->property("text").toString(), QStringLiteral("lost?"));
        QTRY_COMPARE(_screens.stack->bar(), QStringLiteral("ただいま送信できません"));
        // The cursor is behind the last of the five characters of "lost?", so typing can go on
        // where it stopped.
        QCOMPARE(area->property("cursorPosition").toInt(), 5);
        Screenshots::keep(view.get(), QStringLiteral("chat-failed-send"));
    }
};

QTEST_MAIN(TestChatViews)
#include "tst_chat_views.moc"

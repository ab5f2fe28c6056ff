// Direct chat: records and fingerprints, reading a poll's answer, the view's rows, the
// conversation list, and the conversation screen's poll, send, delete and history rules
// against a scripted backend.

#include "screens/ChatListScreen.h"
#include "screens/ChatRoomScreen.h"
#include "services/Dialogs.h"
#include "signin/SignInStack.h"
#include "transport/TaskRunner.h"
#include "utils/JsonReader.h"
#include "widgets/ChatViewModel.h"
#include "widgets/PlayerPopup.h"

#include <QAbstractItemModelTester>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <functional>
#include <memory>

namespace {

// The default sender 9 differs from account 7, which init() signs in as, so a message built
// without a sender counts as the peer's. Body and time follow from fixed values: msg(3) has the
// body "m3" and the time 10:00 UTC.
ChatMessage msg(qint64 id, qint64 sender = 9)
{
    return ChatMessage{id, sender, QStringLiteral("m%1").arg(id), QStringLiteral("2026-12-01T10:00:00Z")};
}

// Keeps the order and any repeats of the ids, because several tests depend on lists that are
// unsorted or hold an id twice.
QList<ChatMessage> msgs(const QList<qint64> &ids)
{
    QList<ChatMessage> out;
    for (qint64 id : ids)
        out << msg(id);
    return out;
}

QList<qint64> idsOf(const QList<ChatMessage> &list)
{
    QList<qint64> out;
    for (const ChatMessage &m : list)
        out << m.id;
    return out;
}

// Arg() replaces every occurrence of the lowest marker, so the id fills both the "id" value and
// the body, and the second arg() fills in the sender. Id 3 from sender 9 becomes "id": 3,
// "sender_account_id": 9, "body": "m3", the same body msg(3) has.
QByteArray messagesJson(const QList<qint64> &ids, qint64 sender = 9)
{
    QByteArrayList parts;
    for (qint64 id : ids) {
        parts
            << QStringLiteral(
                   R"({"id": %1, "sender_account_id": %2, "body": "m%1", "sent_at": "2026-12-01T10:00:00Z"})")
                   .arg(id)
                   .arg(sender)
                   .toUtf8();
    }
    return "[" + parts.join(',') + "]";
}

// The fingerprint is computed from the same ids with chatFingerprint(), so a window built here
// agrees with itself: {42, 57, 60, 61} carries "4:42:61". The raw strings end at )" and leave the
// JSON quotes around the fingerprint open on purpose, so the pieces must stay in this order.
QByteArray windowJson(const QList<qint64> &ids, bool hasMore = false, qint64 sender = 9)
{
    return R"({"fingerprint": ")" + chatFingerprint(msgs(ids)).toUtf8() + R"(", "messages": )"
           + messagesJson(ids, sender) + R"(, "has_more": )" + (hasMore ? "true" : "false") + "}";
}

// The fingerprint is given by the caller and not computed, so a test can send one that the applied
// delta will not reproduce. The removed ids are raw JSON so that a list can also hold elements
// that are not whole numbers.
QByteArray deltaJson(const QString &fingerprint, const QList<qint64> &added, const QByteArray &removed = "[]")
{
    return R"({"fingerprint": ")" + fingerprint.toUtf8() + R"(", "added": )" + messagesJson(added)
           + R"(, "removed_ids": )" + removed + "}";
}

QByteArray unchangedJson(const QString &fingerprint)
{
    return R"({"unchanged": true, "fingerprint": ")" + fingerprint.toUtf8() + R"("})";
}

// Text that does not parse gives an empty object here, not an error. A typing mistake in a test's
// JSON would therefore be read like the answer "{}".
QJsonObject object(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

// Each test gets a fresh signed-in stack from init(), sets its backend answers with route(),
// drives a screen or model directly, and then checks both the screen's state and the requests the
// server recorded. Answers marked as held let a test act while a request is still on its way.
class TestChat : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignInStack> _stack;
    // Dialogs::setInstance() is given the bare pointer while this member owns the object, so
    // cleanup() must clear the instance before it resets this.
    std::unique_ptr<Dialogs> _dialogs;
    // Answers by path (without the query); anything else is not found.
    QHash<QByteArray, std::function<ScriptedAnswer(const ScriptedRequest &)>> _routes;

    // Returns the matching requests in the order the server recorded them, so at(0) is the first
    // since the last clear().
    QList<ScriptedRequest> requestsTo(const QByteArray &method, const QByteArray &path) const
    {
        QList<ScriptedRequest> out;
        for (const auto &r : _stack->server.requests()) {
            // The query is cut off and the rest compared whole: "/chat/messages?from_id=10" counts
            // as "/chat/messages", while "/chat/messages/history" does not. That keeps polls and
            // history requests apart.
            if (r.method == method && r.target.split('?').first() == path)
                out << r;
        }
        return out;
    }
    static QUrlQuery queryOf(const ScriptedRequest &r)
    {
        return QUrlQuery(QUrl(QString::fromUtf8(r.target)));
    }
    // Counts GET requests only, since sending uses POST on the same path. The count starts again
    // whenever the server's request log is cleared.
    int polls() const { return int(requestsTo("GET", "/chat/messages").size()); }
    // A later route for the same path replaces the earlier one, which is how tests change the
    // backend's answer halfway. The method is not part of the key, so a handler for
    // "/chat/messages" sees polls and sends alike and has to look at r.method itself.
    void route(const QByteArray &path, std::function<ScriptedAnswer(const ScriptedRequest &)> answer)
    {
        _routes.insert(path, std::move(answer));
    }
    static std::function<ScriptedAnswer(const ScriptedRequest &)> always(int status, QByteArray body,
                                                                         bool held = false)
    {
        // Captured by value because the function is stored in _routes and runs long after the
        // arguments are gone. A held answer stays back until the test calls releaseHeld().
        return [status, body, held](const ScriptedRequest &) {
            ScriptedAnswer a = ScriptedAnswer::json(status, body);
            a.held = held;
            return a;
        };
    }
    // An open conversation showing `ids` (from a scripted full window), timer not running.
    std::unique_ptr<ChatRoomScreen> openRoom(const QList<qint64> &ids, bool hasMore = false,
                                             qint64 sender = 9)
    {
        // This route stays in place after the room is opened, so a test that sets no other gets
        // the same window again on its next poll.
        route("/chat/messages", always(200, windowJson(ids, hasMore, sender)));
        auto room = std::make_unique<ChatRoomScreen>();
        room->setPeerUuid(QStringLiteral("peer-uuid"));
        room->setPeerName(QStringLiteral("Alex"));
        // Loads once through load() instead of start(), so the room is filled when this returns
        // and no timer adds polls that would upset the counts.
        runTask(done(room->load()));
        // Forgets the opening poll, so polls() is 0 when the test takes over.
        _stack->server.clear();
        return room;
    }

private slots:
    // Qt Test runs this before every test function and again before every data row, so no route,
    // dialog or request carries over from one to the next.
    void init()
    {
        _stack = std::make_unique<SignInStack>();
        _routes.clear();
        // The routes are looked up when a request arrives, not when the handler is set, so route()
        // calls made later in a test still take effect. The two account paths are answered first
        // and cannot be replaced by a route.
        _stack->server.setHandler([this](const ScriptedRequest &r) {
            if (r.target == "/auth/sync")
                return ScriptedAnswer::json(200, R"({"account_id": 7})");
            if (r.target == "/account/me")
                return ScriptedAnswer::json(200, _stack->me);
            const QByteArray path = r.target.split('?').first();
            // The check has to come before value(): a missing key would give an empty
            // std::function, and calling that throws.
            if (_routes.contains(path))
                return _routes.value(path)(r);
            return ScriptedAnswer::json(404, R"({"error": "not_found", "message": "見つかりません"})");
        });
        _stack->signIn(QStringLiteral("chat@example.com"), true);
        ApiService::setInstance(_stack->api.get());
        _dialogs = std::make_unique<Dialogs>(nullptr);
        Dialogs::setInstance(_dialogs.get());
        // The account number comes with the account sync.
        runTask(done(_stack->authProvider->syncAccount(std::nullopt)));
        // Stops the test early if the sync did not deliver the account number. Tests that tell own
        // messages from the peer's rely on it being 7.
        QCOMPARE(ChatRoomScreen::myAccountId(), qint64(7));
        // Drops the sign-in and sync requests so that tests can expect an empty log or count from
        // zero.
        _stack->server.clear();
    }
    // Each global instance is cleared before the object behind it is destroyed, otherwise it would
    // point at freed memory. The dialogs go before the stack, the reverse of the order in init().
    void cleanup()
    {
        Dialogs::setInstance(nullptr);
        _dialogs.reset();
        ApiService::setInstance(nullptr);
        _stack.reset();
    }

    // A fingerprint is the count, the first id and the last id, with "0" for an empty list. {41,
    // 42, 57} gives "3:41:57"; the 42 in the middle does not show in it.
    void fingerprints_data()
    {
        QTest::addColumn<QList<qint64>>("ids");
        QTest::addColumn<QString>("fingerprint");
        QTest::newRow("empty") << QList<qint64>{} << "0";
        QTest::newRow("one") << QList<qint64>{5} << "1:5:5";
        QTest::newRow("three") << QList<qint64>{41, 42, 57} << "3:41:57";
        // Counted as given: the list is not sorted first.
        QTest::newRow("out of order") << QList<qint64>{57, 41} << "2:57:41";
    }
    void fingerprints()
    {
        QFETCH(QList<qint64>, ids);
        QFETCH(QString, fingerprint);
        QCOMPARE(chatFingerprint(msgs(ids)), fingerprint);
    }

    // Removed ids are dropped from the current list and the added messages go to the end in the
    // order given, with no sorting and no check for repeats. In the first row 41 goes, which
    // leaves 42 and 57, then 60 and 61 follow: four messages from 42 to 61, so "4:42:61".
    void applyTo_data()
    {
        QTest::addColumn<QList<qint64>>("current");
        QTest::addColumn<QList<qint64>>("added");
        QTest::addColumn<QList<qint64>>("removed");
        QTest::addColumn<QList<qint64>>("expected");
        QTest::addColumn<QString>("fingerprint");
        QTest::newRow("first removed, two added")
            << QList<qint64>{41, 42, 57} << QList<qint64>{60, 61} << QList<qint64>{41}
            << QList<qint64>{42, 57, 60, 61} << "4:42:61";
        QTest::newRow("repeated message kept twice")
            << QList<qint64>{41, 42} << QList<qint64>{42} << QList<qint64>{} << QList<qint64>{41, 42, 42}
            << "3:41:42";
        // An id to remove that the list does not hold changes nothing and is no error.
        QTest::newRow("unknown removed id")
            << QList<qint64>{1, 2} << QList<qint64>{} << QList<qint64>{99} << QList<qint64>{1, 2} << "2:1:2";
        QTest::newRow("everything removed")
            << QList<qint64>{1, 2} << QList<qint64>{} << QList<qint64>{1, 2} << QList<qint64>{} << "0";
        QTest::newRow("added not sorted") << QList<qint64>{1} << QList<qint64>{5, 3} << QList<qint64>{}
                                          << QList<qint64>{1, 5, 3} << "3:1:3";
    }
    void applyTo()
    {
        QFETCH(QList<qint64>, current);
        QFETCH(QList<qint64>, added);
        QFETCH(QList<qint64>, removed);
        QFETCH(QList<qint64>, expected);
        QFETCH(QString, fingerprint);
        // The delta's own fingerprint is not what is compared here. The expected one is computed
        // from the resulting list, which is what lets a screen notice that a delta did not fit.
        ChatDelta delta{QString(), msgs(added), QSet<qint64>(removed.begin(), removed.end())};
        const QList<ChatMessage> result = delta.applyTo(msgs(current));
        QCOMPARE(idsOf(result), expected);
        QCOMPARE(chatFingerprint(result), fingerprint);
    }

    // Which kind an answer is, and what it holds.
    void readingAPoll_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("kind"); // variant index: unchanged, window, delta
        QTest::addColumn<QString>("fingerprint");
        QTest::addColumn<QList<qint64>>("messages");
        QTest::addColumn<QList<qint64>>("removed");
        QTest::addColumn<bool>("hasMore");
        QTest::newRow("unchanged") << QByteArray(R"({"unchanged": true, "fingerprint": "2:1:2"})") << 0
                                   << "2:1:2" << QList<qint64>{} << QList<qint64>{} << false;
        // Only the JSON value true marks an answer as unchanged. The text "true" is passed over,
        // and as there is no "messages" key the answer is read as a delta.
        QTest::newRow("unchanged as text is no flag")
            << QByteArray(R"({"unchanged": "true", "fingerprint": "2:1:2", "added": [], "removed_ids": [1]})")
            << 2 << "2:1:2" << QList<qint64>{} << QList<qint64>{1} << false;
        QTest::newRow("window") << windowJson({3, 4}, true) << 1 << "2:3:4" << QList<qint64>{3, 4}
                                << QList<qint64>{} << true;
        // The "messages" key makes this a window even though its value is null, which reads as an
        // empty list. Has_more as text counts as false and does not fail the answer.
        QTest::newRow("window, messages null, has_more as text")
            << QByteArray(R"({"fingerprint": "0", "messages": null, "has_more": "true"})") << 1 << "0"
            << QList<qint64>{} << QList<qint64>{} << false;
        // Elements of the removed list that are not whole numbers are skipped one by one: of 1,
        // "3", 4.5, null and 5 only 1 and 5 remain.
        QTest::newRow("delta, removed ids with a string and a fraction")
            << deltaJson(QStringLiteral("2:2:8"), {8}, R"([1, "3", 4.5, null, 5])") << 2 << "2:2:8"
            << QList<qint64>{8} << QList<qint64>{1, 5} << false;
        // With neither the unchanged flag nor a "messages" key an answer is a delta, here one that
        // adds and removes nothing.
        QTest::newRow("empty answer")
            << QByteArray("{}") << 2 << "" << QList<qint64>{} << QList<qint64>{} << false;
    }
    void readingAPoll()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, kind);
        QFETCH(QString, fingerprint);
        QFETCH(QList<qint64>, messages);
        QFETCH(QList<qint64>, removed);
        QFETCH(bool, hasMore);
        const ChatFetch fetch = chatFetchFromJson(object(json));
        // The kind is the position in the variant, so reordering its alternatives would break
        // these numbers.
        QCOMPARE(int(fetch.index()), kind);
        QCOMPARE(fingerprintOf(fetch), fingerprint);
        // For an unchanged answer neither branch runs; its kind and fingerprint are all there is
        // to compare.
        if (const auto *w = std::get_if<ChatWindow>(&fetch)) {
            QCOMPARE(idsOf(w->messages), messages);
            QCOMPARE(w->hasMore, hasMore);
        }
        if (const auto *d = std::get_if<ChatDelta>(&fetch)) {
            QCOMPARE(idsOf(d->added), messages);
            // The removed ids are a set without a fixed order, so they are sorted before being
            // compared with the expected list.
            QList<qint64> gone(d->removedIds.begin(), d->removedIds.end());
            std::sort(gone.begin(), gone.end());
            QCOMPARE(gone, removed);
        }
    }

    // A wrong type in these places makes the whole answer fail, so a damaged message is not shown
    // half read. This is stricter than the handling of single removed ids or of a null message
    // list, which readingAPoll() shows to be accepted.
    void wrongTypesFailTheAnswer_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("body a number") << QByteArray(R"({"messages": [{"id": 1, "body": 5}]})");
        QTest::newRow("id a text") << QByteArray(R"({"added": [{"id": "1"}]})");
        QTest::newRow("element not an object") << QByteArray(R"({"messages": [1]})");
        QTest::newRow("messages an object") << QByteArray(R"({"messages": {}})");
        // Only the elements of this list are treated leniently; the value itself must be a list.
        QTest::newRow("removed_ids an object") << QByteArray(R"({"removed_ids": {"a": 1}})");
        QTest::newRow("fingerprint a number") << QByteArray(R"({"unchanged": true, "fingerprint": 3})");
    }
    void wrongTypesFailTheAnswer()
    {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(JsonParseError, chatFetchFromJson(object(json)));
    }

    // With no keys at all the record still reads: the peer's id, name and last time stay unset,
    // while the last message and the unread count fall back to empty and 0. Unread as text throws,
    // which listFailures() uses to make a whole load fail.
    void conversationRecord()
    {
        const ChatConversation empty = ChatConversation::fromJson({});
        QVERIFY(!empty.peerMcUuid && !empty.peerMcName && !empty.lastSentAt);
        QCOMPARE(empty.lastMessage, QString());
        QCOMPARE(empty.unread, qint64(0));
        const ChatConversation c = ChatConversation::fromJson(object(
            R"({"peer_mc_uuid": "u", "peer_mc_name": "Alex", "last_message": "x", "last_sent_at": "2026", "unread": 3})"));
        QCOMPARE(c.peerMcUuid.value_or(QString()), QStringLiteral("u"));
        QCOMPARE(c.unread, qint64(3));
        QVERIFY_THROWS_EXCEPTION(JsonParseError, ChatConversation::fromJson(object(R"({"unread": "3"})")));
    }

    // The time shown is cut from the text, month to minute, and needs at least the 16 characters
    // up to the minutes: "2025-04-01T09:30" gives "04-01 09:30". Anything shorter, or no value,
    // gives an empty text.
    void formatSentAt_data()
    {
        QTest::addColumn<QString>("sentAt");
        // Tells a missing value apart from a text, which the QString column alone could not do.
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("shown");
        QTest::newRow("null") << QString() << false << "";
        QTest::newRow("date only") << "2025-04-01" << true << "";
        QTest::newRow("15 characters") << "2025-04-01T09:3" << true << "";
        QTest::newRow("16 characters") << "2025-04-01T09:30" << true << "04-01 09:30";
        QTest::newRow("full") << "2025-04-01T09:30:00Z" << true << "04-01 09:30";
        // The offset is not applied: 23:59 at +09:00 is shown as 23:59, whatever the time zone of
        // the machine.
        QTest::newRow("offset") << "2025-12-31T23:59:59+09:00" << true << "12-31 23:59";
    }
    void formatSentAt()
    {
        QFETCH(QString, sentAt);
        QFETCH(bool, present);
        QFETCH(QString, shown);
        const std::optional<QString> value = present ? std::optional<QString>(sentAt) : std::nullopt;
        QCOMPARE(ChatListScreen::_formatSentAt(value), shown);
    }

    // A message whose time cannot be read is dated with the current moment, so it still gets a
    // place and a day in the view instead of an invalid date.
    void unreadableTimeShowsNow()
    {
        ChatMessage m = msg(1);
        QCOMPARE(ChatRoomScreen::timeOf(m), QDateTime(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC));
        m.sentAt = QStringLiteral("昨日の夜");
        const QDateTime before = QDateTime::currentDateTime();
        // The clock moves on between the two readings, so a difference of up to two seconds is
        // accepted instead of equality.
        QVERIFY(qAbs(ChatRoomScreen::timeOf(m).secsTo(before)) <= 2);
        m.sentAt.clear();
        QVERIFY(qAbs(ChatRoomScreen::timeOf(m).secsTo(before)) <= 2);
    }

    // The view's rows: newest first, each id once, kept rows neither removed nor reset, day
    // headings only where a day begins.
    void viewModelKeepsRows()
    {
        ChatViewModel model;
        // Checks the model's indexes and signals on every change and fails the test if, for
        // instance, rows are inserted without being announced properly.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy newest(&model, &ChatViewModel::newestIdChanged);
        // Both dates are local times, because the day headings are compared by local date. That
        // keeps the test independent of the machine's time zone.
        const QDateTime day1(QDate(2026, 12, 1), QTime(10, 0));
        const QDateTime day2(QDate(2026, 12, 2), QTime(9, 0));
        auto row = [](qint64 id, QDateTime t) {
            return ChatViewMessage{id, id % 2 == 0, QString::number(id), t};
        };

        // Passed in oldest first, shown newest first: row 0 is 3, row 1 is 2 and row 2 is 1.
        model.setMessages({row(1, day1), row(2, day1), row(3, day2)});
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.newestId(), qint64(3));
        auto dayAt = [&](int r) { return model.data(model.index(r), ChatViewModel::DayTextRole).toString(); };
        // A heading belongs to the oldest message of its day, which is the last of that day's rows
        // in this order. So 3 has one as the only message of day 2, 1 has one for day 1, and 2 has
        // none.
        QCOMPARE(dayAt(0), ChatViewModel::dayText(day2.date(), QDate::currentDate()));
        QCOMPARE(dayAt(1), QString());
        QCOMPARE(dayAt(2), ChatViewModel::dayText(day1.date(), QDate::currentDate()));

        // 2 goes, 4 and 5 come (one twice), older 0 comes on the same day as 1.
        inserted.clear();
        model.setMessages(
            {row(0, day1), row(1, day1), row(3, day2), row(4, day2), row(5, day2), row(5, day2)});
        QCOMPARE(resets.size(), 0);
        // One removal, for message 2. If the kept rows 1 and 3 were taken out and put back there
        // would be more.
        QCOMPARE(removed.size(), 1);
        QCOMPARE(model.rowCount(), 5);
        QList<qint64> shown;
        for (int r = 0; r < model.rowCount(); ++r)
            shown << qint64(model.data(model.index(r), ChatViewModel::IdRole).toDouble());
        QCOMPARE(shown, (QList<qint64>{5, 4, 3, 1, 0}));
        // The heading moved from 1 to the older 0.
        QCOMPARE(dayAt(3), QString());
        QCOMPARE(dayAt(4), ChatViewModel::dayText(day1.date(), QDate::currentDate()));
        // One signal for the first list, whose newest is 3, and one for the second, whose newest
        // is 5. The repeated 5 adds none.
        QCOMPARE(newest.size(), 2);

        // Out of order input is shown in id order.
        model.setMessages({row(9, day2), row(7, day2), row(8, day2)});
        QCOMPARE(model.data(model.index(0), ChatViewModel::IdRole).toDouble(), 9.0);
        QCOMPARE(model.data(model.index(2), ChatViewModel::IdRole).toDouble(), 7.0);
        // Even though none of the former ids remain, the rows are exchanged by removing and
        // inserting, not by a reset.
        QCOMPARE(resets.size(), 0);
    }

    void dayTexts()
    {
        // Today is passed in, so the results do not depend on the day the test runs. From two days
        // back the full date is used, with the weekday in brackets; 1 December 2026 is a Tuesday.
        const QDate today(2026, 12, 15);
        QCOMPARE(ChatViewModel::dayText(today, today), QStringLiteral("今日"));
        QCOMPARE(ChatViewModel::dayText(today.addDays(-1), today), QStringLiteral("昨日"));
        QCOMPARE(ChatViewModel::dayText(QDate(2026, 12, 1), today), QStringLiteral("2026年12月1日（火）"));
    }

    // ----- conversation list

    void listRows()
    {
        // Three kinds of row: a complete one, one whose peer id is null, and one with an id but no
        // name. The last also leaves out the message, time and unread keys.
        route("/chat/conversations", always(200, R"({"conversations": [
            {"peer_mc_uuid": "u1", "peer_mc_name": "Alex", "last_message": "また明日", "last_sent_at": "2026-04-01T09:30:00Z", "unread": 2},
            {"peer_mc_uuid": null, "peer_mc_name": null, "last_message": "", "last_sent_at": "2026-04-01", "unread": 0},
            {"peer_mc_uuid": "u3", "peer_mc_name": null}]})"));
        ChatListScreen list;
        runTask(done(list.load()));
        const QVariantList rows = list.rows();
        QCOMPARE(rows.size(), 3);
        const QVariantMap first = rows.at(0).toMap();
        QCOMPARE(first.value("title").toString(), QStringLiteral("Alex"));
        QCOMPARE(first.value("subtitle").toString(), QStringLiteral("また明日"));
        QCOMPARE(first.value("timeText").toString(), QStringLiteral("04-01 09:30"));
        QCOMPARE(first.value("unread").toInt(), 2);
        QVERIFY(first.value("canOpen").toBool());
        const QVariantMap unlinked = rows.at(1).toMap();
        QCOMPARE(unlinked.value("title").toString(), QStringLiteral("（連携解除済み）"));
        // "2026-04-01" has 10 characters, fewer than the 16 a time needs, so the column stays
        // empty.
        QCOMPARE(unlinked.value("timeText").toString(), QString());
        // Whether a row can be opened depends on the peer's id; the third row has no name and
        // still opens.
        QVERIFY(!unlinked.value("canOpen").toBool());

        // The unlinked row does not open; a row without a name opens as "プレイヤー"; closing
        // the conversation loads the list again.
        list.openRoom(1);
        // Something that must not happen cannot be waited for, so the event loop gets a short
        // while in which a wrong push would show.
        QTest::qWait(20);
        QVERIFY(_stack->navigator.pushed.isEmpty());
        // Drops the first load of the list, so that the single request expected below can only be
        // the reload after the conversation closes.
        _stack->server.clear();
        list.openRoom(2);
        QTRY_COMPARE(_stack->navigator.pushed, QStringList{QStringLiteral("ChatRoomScreen")});
        QCOMPARE(_stack->navigator.args.at(0).value("peerUuid").toString(), QStringLiteral("u3"));
        QCOMPARE(_stack->navigator.args.at(0).value("peerName").toString(), QStringLiteral("プレイヤー"));
        QTRY_COMPARE(requestsTo("GET", "/chat/conversations").size(), 1);
    }

    // A first failure leaves an empty list, a later one keeps the list; only the log hears of it.
    void listFailures()
    {
        route("/chat/conversations", always(500, R"({"error": "internal", "message": "障害"})"));
        ChatListScreen list;
        // Qt Test fails the test if an announced message does not arrive, so this line also checks
        // that the failure is logged.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^\\[ChatList\\] 会話一覧取得失敗: "));
        runTask(done(list.load()));
        // The list counts as loaded even after a failure, so the screen does not stay in its
        // waiting state.
        QVERIFY(list.loaded());
        QCOMPARE(list.rows().size(), 0);
        route("/chat/conversations",
              always(200, R"({"conversations": [{"peer_mc_uuid": "u1", "peer_mc_name": "A"}]})"));
        runTask(done(list.load()));
        QCOMPARE(list.rows().size(), 1);
        // A successful status with an unreadable record goes the same way as a server error: it is
        // logged and the row from before stays.
        route("/chat/conversations", always(200, R"({"conversations": [{"unread": "x"}]})"));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^\\[ChatList\\] 会話一覧取得失敗: "));
        runTask(done(list.load()));
        QCOMPARE(list.rows().size(), 1);
        QCOMPARE(_stack->bar(), QString());
    }

    void newConversation()
    {
        // The route fits only if the name was trimmed and then encoded: "  Steve Jr " becomes
        // "Steve%20Jr", with the inner space kept.
        route("/players/Steve%20Jr", always(200, R"({"mc_name": "Steve Jr", "mc_uuid": "u-steve"})"));
        route("/chat/conversations", always(200, R"({"conversations": []})"));
        ChatListScreen list;
        list.startNewConversation();
        QTRY_COMPARE(_dialogs->kind(), int(Dialogs::Prompt));
        QCOMPARE(_dialogs->title(), QStringLiteral("新しいメッセージ"));
        QCOMPARE(_dialogs->label(), QStringLiteral("相手のマイクラ名"));
        QCOMPARE(_dialogs->confirmLabel(), QStringLiteral("開始"));
        QVERIFY(!_dialogs->enterSubmits());
        _dialogs->answerCurrent(QStringLiteral("  Steve Jr "));
        QTRY_COMPARE(_stack->navigator.pushed.size(), 1);
        QCOMPARE(_stack->navigator.args.at(0).value("peerUuid").toString(), QStringLiteral("u-steve"));
        QCOMPARE(_stack->navigator.args.at(0).value("peerName").toString(), QStringLiteral("Steve Jr"));

        // An unknown name: the backend's message, nothing opened. Cancel and empty: no request.
        route("/players/Nobody",
              always(404, R"({"error": "player_not_found", "message": "プレイヤーが見つかりません"})"));
        list.startNewConversation();
        QTRY_COMPARE(_dialogs->kind(), int(Dialogs::Prompt));
        _dialogs->answerCurrent(QStringLiteral("Nobody"));
        QTRY_COMPARE(_stack->bar(), QStringLiteral("プレイヤーが見つかりません"));
        // Still the one conversation from the first part, so the unknown name opened nothing.
        QCOMPARE(_stack->navigator.pushed.size(), 1);
        _stack->server.clear();
        list.startNewConversation();
        QTRY_COMPARE(_dialogs->kind(), int(Dialogs::Prompt));
        // Only spaces, which trimming turns into an empty name.
        _dialogs->answerCurrent(QStringLiteral("   "));
        list.startNewConversation();
        QTRY_COMPARE(_dialogs->kind(), int(Dialogs::Prompt));
        // An invalid QVariant is the answer of a cancelled prompt, as distinct from an empty text.
        _dialogs->answerCurrent(QVariant());
        QTest::qWait(50);
        QCOMPARE(requestsTo("GET", "/players/").size() + _stack->server.requests().size(), 0);
    }

    // "メッセージを送る" in the pop-up: the player is looked up under the card's name; a
    // failure is reported and the pop-up stays; success closes it and opens the conversation.
    void popupOpensConversation()
    {
        // The card is asked for under "steve" but names the player "Steve", and only
        // "/players/Steve" has a lookup route. A lookup under the name first typed would get the
        // general not-found answer.
        route("/players/steve/profile-card", always(200, R"({"mc_name": "Steve", "mc_uuid": "u-steve"})"));
        int lookups = 0;
        route("/players/Steve", [&lookups](const ScriptedRequest &) {
            // The first lookup fails and the second succeeds, so one test covers both the report
            // and the retry from the same pop-up.
            if (lookups++ == 0)
                return ScriptedAnswer::json(
                    404, R"({"error": "player_not_found", "message": "プレイヤーが見つかりません"})");
            return ScriptedAnswer::json(200, R"({"mc_name": "Steve", "mc_uuid": "u-steve"})");
        });
        PlayerPopup::show(this, QStringLiteral("steve"));
        QTRY_COMPARE(_dialogs->dialog(), QStringLiteral("PlayerPopupDialog"));
        // The test works its own PlayerPopup object, while the dialog opened by show() stands in
        // the queue. The queue's length then tells whether openChat() closed the pop-up: 1 after
        // the failure, 0 after the success.
        PlayerPopup popup;
        popup.setPlayerName(QStringLiteral("steve"));
        popup.start();
        QTRY_COMPARE(popup.state(), PlayerPopup::Loaded);
        popup.openChat();
        QTRY_COMPARE(_stack->bar(), QStringLiteral("プレイヤーが見つかりません"));
        QCOMPARE(_dialogs->pending(), 1);
        QVERIFY(_stack->navigator.pushed.isEmpty());

        popup.openChat();
        QTRY_COMPARE(_stack->navigator.pushed, QStringList{QStringLiteral("ChatRoomScreen")});
        QCOMPARE(_dialogs->pending(), 0);
        QCOMPARE(_stack->navigator.args.at(0).value("peerUuid").toString(), QStringLiteral("u-steve"));
        QCOMPARE(_stack->navigator.args.at(0).value("peerName").toString(), QStringLiteral("Steve"));
    }

    // ----- conversation screen

    // The first poll asks for the latest window; the timer starts only after it; later polls
    // send the window's start and the fingerprint; an unchanged answer changes nothing.
    void openingAndPolling()
    {
        route("/chat/messages", always(200, windowJson({10, 11, 12}, true)));
        ChatRoomScreen room;
        // The slash and the question mark would break the query if they were not encoded, so the
        // id must come back unchanged from the decoded request.
        room.setPeerUuid(QStringLiteral("peer/uuid?"));
        QVERIFY(room.loading());
        room.start();
        // The answer can arrive only once the event loop runs, so right after start() the first
        // poll is still open and the timer must be off.
        QVERIFY(!room.pollTimerActive());
        QTRY_VERIFY(room.pollTimerActive());
        QCOMPARE(room.pollIntervalMs(), 15000);
        QVERIFY(!room.loading());
        QCOMPARE(idsOf(room.window()), (QList<qint64>{10, 11, 12}));
        QCOMPARE(room.knownFingerprint().value_or(QString()), QStringLiteral("3:10:12"));
        QVERIFY(room.hasMore());
        QCOMPARE(room.viewModel()->rowCount(), 3);
        const QUrlQuery first = queryOf(requestsTo("GET", "/chat/messages").at(0));
        QCOMPARE(first.queryItemValue("peer_mc_uuid", QUrl::FullyDecoded), QStringLiteral("peer/uuid?"));
        QVERIFY(!first.hasQueryItem("from_id") && !first.hasQueryItem("known"));

        route("/chat/messages", always(200, unchangedJson(QStringLiteral("3:10:12"))));
        QSignalSpy rowsChanged(room.viewModel(), &QAbstractItemModel::dataChanged);
        // Calls the timer's step directly, so the test need not wait out the 15 seconds.
        room.tick();
        QTRY_COMPARE(polls(), 2);
        // The server counts a request before the screen has handled its answer. Without this
        // second wait the checks below could look at the state too early.
        QTRY_VERIFY(!room.fetching());
        const QUrlQuery second = queryOf(requestsTo("GET", "/chat/messages").at(1));
        // The first id of the window, so the backend compares the same stretch of messages that
        // the fingerprint describes.
        QCOMPARE(second.queryItemValue("from_id"), QStringLiteral("10"));
        QCOMPARE(second.queryItemValue("known", QUrl::FullyDecoded), QStringLiteral("3:10:12"));
        QCOMPARE(idsOf(room.window()), (QList<qint64>{10, 11, 12}));
        QCOMPARE(rowsChanged.size(), 0);
    }

    // A delta that reproduces the fingerprint is kept; one that does not is shown, logged and
    // followed at once by a poll without a fingerprint, whose full window replaces it.
    void deltas()
    {
        auto room = openRoom({41, 42, 57});
        // Taking 41 out of {41, 42, 57} and adding 60 and 61 gives four messages from 42 to 61,
        // exactly the announced "4:42:61", so no further poll is needed.
        route("/chat/messages", always(200, deltaJson(QStringLiteral("4:42:61"), {60, 61}, "[41]")));
        runTask(done(room->load()));
        QCOMPARE(idsOf(room->window()), (QList<qint64>{42, 57, 60, 61}));
        QCOMPARE(room->knownFingerprint().value_or(QString()), QStringLiteral("4:42:61"));
        QCOMPARE(polls(), 1);

        _stack->server.clear();
        int n = 0;
        // The repeated 61 is appended again, which makes five messages, "5:42:61", against the
        // announced "4:42:61". That mismatch sets off the full poll.
        route("/chat/messages", [&n](const ScriptedRequest &) {
            // A delta repeating 61, then the full window.
            if (n++ == 0)
                return ScriptedAnswer::json(200, deltaJson(QStringLiteral("4:42:61"), {61}));
            return ScriptedAnswer::json(200, windowJson({42, 57, 60, 61}));
        });
        QTest::ignoreMessage(QtDebugMsg, "[ChatRoom] 差分適用が不整合。全量で取り直します");
        runTask(done(room->load()));
        // Both polls belong to one load(): the task ends only after the full window has replaced
        // the wrong list.
        QCOMPARE(polls(), 2);
        const QUrlQuery again = queryOf(requestsTo("GET", "/chat/messages").at(1));
        QVERIFY(!again.hasQueryItem("known"));
        // Only the fingerprint is left out. The start stays at 42, so the full window covers the
        // same stretch as before.
        QCOMPARE(again.queryItemValue("from_id"), QStringLiteral("42"));
        QCOMPARE(idsOf(room->window()), (QList<qint64>{42, 57, 60, 61}));
        QCOMPARE(room->knownFingerprint().value_or(QString()), QStringLiteral("4:42:61"));
        QCOMPARE(room->viewModel()->rowCount(), 4);
    }

    // Ticks while a poll is on its way fold into exactly one further poll after it.
    void ticksFoldIntoOneRerun()
    {
        auto room = openRoom({1, 2});
        route("/chat/messages", always(200, unchangedJson(QStringLiteral("2:1:2")), true));
        room->tick();
        // Waits until the first poll has really reached the server; only then do the ticks below
        // meet a poll on its way.
        QTRY_COMPARE(_stack->server.heldAnswers(), 1);
        room->tick();
        room->tick();
        // A refresh during a poll is folded in like a tick: all three calls leave one pending
        // mark, not a count.
        room->refresh();
        QVERIFY(room->reloadPending());
        QCOMPARE(polls(), 1);
        // Set before the release, because the further poll starts as soon as the first is finished
        // and would otherwise be held as well.
        route("/chat/messages", always(200, unchangedJson(QStringLiteral("2:1:2"))));
        _stack->server.releaseHeld();
        QTRY_VERIFY(!room->fetching());
        // Leaves time for a surplus third poll to appear before the count is checked.
        QTest::qWait(50);
        QCOMPARE(polls(), 2);
        QVERIFY(!room->reloadPending());
    }

    // A poll answered after a send (generation raised) is dropped and a new poll follows; the
    // sent message shows only through that poll.
    void staleAnswerAfterSendIsDropped()
    {
        auto room = openRoom({1, 2});
        bool holdPolls = true;
        // Takes the flag by reference, so changing it later in the test changes the answers to the
        // polls that follow.
        route("/chat/messages", [&holdPolls](const ScriptedRequest &r) {
            if (r.method == "POST")
                return ScriptedAnswer::json(200, R"({"id": 4})");
            // The held answer is from before the send: it lacks message 4.
            ScriptedAnswer a =
                ScriptedAnswer::json(200, holdPolls ? windowJson({1, 2, 3}) : windowJson({1, 2, 3, 4}));
            a.held = holdPolls;
            return a;
        });
        room->tick();
        QTRY_COMPARE(_stack->server.heldAnswers(), 1);
        room->send(QStringLiteral("  こんにちは\n "));
        QTRY_COMPARE(requestsTo("POST", "/chat/messages").size(), 1);
        QCOMPARE(requestsTo("POST", "/chat/messages").at(0).body,
                 QByteArray(R"({"to_mc_uuid":"peer-uuid","body":"こんにちは"})"));
        // The generation rises once the send has succeeded. The held poll started under generation
        // 0, and this difference is how its answer is recognised as out of date.
        QTRY_COMPARE(room->generation(), 1);
        // No local echo: the window is unchanged until a poll brings the message.
        QCOMPARE(idsOf(room->window()), (QList<qint64>{1, 2}));
        // Has to come before the release, or the poll that follows would be held too and would
        // lack message 4.
        holdPolls = false;
        _stack->server.releaseHeld();
        QTRY_VERIFY(!room->fetching() && !room->sending());
        // The dropped poll and the one that replaced it. The send asks for its poll while the
        // first is still on its way, so the two requests fold into one.
        QCOMPARE(polls(), 2);
        QCOMPARE(idsOf(room->window()), (QList<qint64>{1, 2, 3, 4}));
    }

    void sendRules()
    {
        auto room = openRoom({1});
        // Sends fail but stay on their way until released, while polls are answered at once. This
        // gives the test time to act during a send.
        route("/chat/messages", [](const ScriptedRequest &r) {
            if (r.method == "POST") {
                ScriptedAnswer a =
                    ScriptedAnswer::json(500, R"({"error": "internal", "message": "送信できませんでした"})");
                a.held = true;
                return a;
            }
            return ScriptedAnswer::json(200, unchangedJson(QStringLiteral("1:1:1")));
        });
        // Only spaces: nothing.
        room->send(QStringLiteral(" \n\t "));
        QTest::qWait(30);
        QVERIFY(_stack->server.requests().isEmpty());

        // A second send while one is on its way comes back into the empty input, untrimmed.
        room->send(QStringLiteral("一通目"));
        QTRY_COMPARE(_stack->server.heldAnswers(), 1);
        QVERIFY(room->sending());
        // The spaces around the text must survive, as this is what the user typed; trimming
        // applies only to what is sent.
        room->send(QStringLiteral(" 二通目 "));
        QTRY_COMPARE(room->input()->text(), QStringLiteral(" 二通目 "));
        QCOMPARE(requestsTo("POST", "/chat/messages").size(), 1);

        // The failed first one neither overwrites what the input holds now nor gets lost: it
        // goes in front, on its own line.
        QSignalSpy restored(room->input(), &ChatInput::restored);
        _stack->server.releaseHeld();
        QTRY_COMPARE(_stack->bar(), QStringLiteral("送信できませんでした"));
        QTRY_VERIFY(!room->sending());
        // The failed text, a line break, then what the input held, spaces included. Both messages
        // are kept, in the order they were written.
        QCOMPARE(room->input()->text(), QStringLiteral("一通目\n 二通目 "));
        QCOMPARE(restored.size(), 1);

        // With the input empty, a failed send puts its text back (cursor at the end).
        room->input()->clear();
        // The next failure has the same text. If the old bar stayed, the check for it below would
        // pass without a new report.
        MessageBars::instance()->clear();
        room->send(QStringLiteral("三通目 "));
        QTRY_COMPARE(_stack->server.heldAnswers(), 1);
        _stack->server.releaseHeld();
        // The trailing space shows that the text as typed is put back, not the trimmed form that
        // was sent.
        QTRY_COMPARE(room->input()->text(), QStringLiteral("三通目 "));
        QCOMPARE(restored.size(), 2);
        QTRY_COMPARE(_stack->bar(), QStringLiteral("送信できませんでした"));
        // Even a failed send is followed by a poll.
        QTRY_COMPARE(polls(), 2);
    }

    void deleteRules()
    {
        // 1 is the peer's, 2 is mine (account 7).
        route("/chat/messages", [](const ScriptedRequest &) {
            return ScriptedAnswer::json(200, R"({"fingerprint": "2:1:2", "messages": [
                {"id": 1, "sender_account_id": 9, "body": "a", "sent_at": ""},
                {"id": 2, "sender_account_id": 7, "body": "b", "sent_at": ""}]})");
        });
        ChatRoomScreen room;
        room.setPeerUuid(QStringLiteral("p"));
        runTask(done(room.load()));
        _stack->server.clear();
        // Only own messages can be deleted: 1 was sent by account 9 and 2 by account 7. An id the
        // window does not hold cannot be deleted either.
        QVERIFY(!room.canDelete(1));
        QVERIFY(room.canDelete(2));
        QVERIFY(!room.canDelete(99));

        room.confirmDelete(1);
        QTest::qWait(30);
        // For the peer's message not even the question appears, so the rule holds in
        // confirmDelete() itself and not just in what the view offers.
        QCOMPARE(_dialogs->pending(), 0);

        // Cancel: nothing sent.
        room.confirmDelete(2);
        QTRY_COMPARE(_dialogs->kind(), int(Dialogs::Confirm));
        QCOMPARE(_dialogs->title(), QStringLiteral("メッセージを削除"));
        QCOMPARE(_dialogs->text(), QStringLiteral("このメッセージを削除しますか？"));
        QCOMPARE(_dialogs->confirmLabel(), QStringLiteral("削除"));
        QCOMPARE(_dialogs->cancelLabel(), QStringLiteral("キャンセル"));
        _dialogs->answerCurrent(false);
        QTest::qWait(30);
        QVERIFY(_stack->server.requests().isEmpty());

        // A refusal is shown and no poll follows.
        route("/chat/messages/2", always(403, R"({"error": "forbidden", "message": "削除できません"})"));
        room.confirmDelete(2);
        QTRY_COMPARE(_dialogs->kind(), int(Dialogs::Confirm));
        _dialogs->answerCurrent(true);
        QTRY_COMPARE(_stack->bar(), QStringLiteral("削除できません"));
        QTest::qWait(30);
        QCOMPARE(polls(), 0);
        // A refused deletion changed nothing on the server, so the generation stays and a poll
        // under way would still be valid.
        QCOMPARE(room.generation(), 0);

        // Success: a poll follows.
        route("/chat/messages/2", always(200, "{}"));
        room.confirmDelete(2);
        QTRY_COMPARE(_dialogs->kind(), int(Dialogs::Confirm));
        _dialogs->answerCurrent(true);
        QTRY_COMPARE(polls(), 1);
        // One request from the refused attempt and one from this one; the cancelled question sent
        // none.
        QCOMPARE(requestsTo("DELETE", "/chat/messages/2").size(), 2);
        QCOMPARE(room.generation(), 1);
    }

    // Older messages: an empty page turns the offer off; a page is put in front, the
    // fingerprint dropped, and the poll after it asks from the new start without one.
    void loadingEarlier()
    {
        auto room = openRoom({50, 51}, true);
        QVERIFY(room->canLoadEarlier());
        route("/chat/messages/history",
              always(200, R"({"messages": )" + messagesJson({48, 49}) + R"(, "has_more": true})"));
        // The poll after the page must include the older messages, since its window replaces the
        // one on the screen.
        route("/chat/messages", always(200, windowJson({48, 49, 50, 51}, true)));
        // Returns after both the history request and the poll that follows it, so both can be
        // checked directly.
        runTask(done(room->runLoadEarlier()));
        const QUrlQuery history = queryOf(requestsTo("GET", "/chat/messages/history").at(0));
        // The page is asked for from the oldest message shown, 50, and brings those before it.
        QCOMPARE(history.queryItemValue("before_id"), QStringLiteral("50"));
        QCOMPARE(history.queryItemValue("peer_mc_uuid"), QStringLiteral("peer-uuid"));
        // Putting messages in front changes the window, so a poll begun before that would no
        // longer fit; raising the generation makes its answer stale.
        QCOMPARE(room->generation(), 1);
        const QUrlQuery poll = queryOf(requestsTo("GET", "/chat/messages").at(0));
        QCOMPARE(poll.queryItemValue("from_id"), QStringLiteral("48"));
        // The old fingerprint "2:50:51" describes a window that now starts at 48, so sending it
        // would compare two different stretches.
        QVERIFY(!poll.hasQueryItem("known"));
        QCOMPARE(idsOf(room->window()), (QList<qint64>{48, 49, 50, 51}));
        QVERIFY(room->hasMore());

        route("/chat/messages/history", always(200, R"({"messages": [], "has_more": true})"));
        runTask(done(room->runLoadEarlier()));
        // The empty page decides, although the answer still says has_more: otherwise the offer
        // would stay and bring nothing each time.
        QVERIFY(!room->hasMore());
        QVERIFY(!room->canLoadEarlier());
        // Nothing was put in front, so the generation is not raised again.
        QCOMPARE(room->generation(), 1);

        // A failure is only logged.
        auto other = openRoom({5}, true);
        route("/chat/messages/history", always(500, R"({"error": "internal", "message": "x"})"));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^\\[ChatRoom\\] 過去メッセージの取得に失敗: "));
        runTask(done(other->runLoadEarlier()));
        // The offer stays after a failure, so the user can try again.
        QVERIFY(other->hasMore());
        QCOMPARE(_stack->bar(), QString());
    }

    // The server reports more messages in all three rows, so the window's size alone decides. The
    // limit itself is excluded: 199 still offers older messages, 200 does not.
    void earlierOfferedBelow200_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("offered");
        QTest::newRow("199") << 199 << true;
        QTest::newRow("200") << 200 << false;
        QTest::newRow("230") << 230 << false;
    }
    void earlierOfferedBelow200()
    {
        QFETCH(int, count);
        QFETCH(bool, offered);
        QList<qint64> ids;
        for (int i = 0; i < count; ++i)
            ids << 1000 + i;
        auto room = openRoom(ids, true);
        QCOMPARE(room->canLoadEarlier(), offered);
        // Called even when nothing is offered, to show that loadEarlier() itself holds to the
        // limit and sends no request.
        room->loadEarlier();
        QTest::qWait(30);
        QCOMPARE(requestsTo("GET", "/chat/messages/history").size(), offered ? 1 : 0);
    }

    // A failed first poll ends the spinner with an empty chat; failures keep the window and
    // only reach the log.
    void pollFailures()
    {
        route("/chat/messages", always(500, R"({"error": "internal", "message": "x"})"));
        ChatRoomScreen room;
        room.setPeerUuid(QStringLiteral("p"));
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression("^\\[ChatRoom\\] メッセージ取得に失敗（表示は維持）: "));
        runTask(done(room.load()));
        // The waiting state ends with the first attempt whether or not it succeeds, so an
        // unreachable server does not leave a spinner running.
        QVERIFY(!room.loading());
        QVERIFY(room.window().isEmpty());

        route("/chat/messages", always(200, windowJson({1, 2})));
        runTask(done(room.load()));
        // The id as text makes reading throw, and this is handled like the server error above: a
        // log line, and the window stays.
        route("/chat/messages", always(200, R"({"messages": [{"id": "x"}]})"));
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression("^\\[ChatRoom\\] メッセージ取得に失敗（表示は維持）: "));
        runTask(done(room.load()));
        QCOMPARE(idsOf(room.window()), (QList<qint64>{1, 2}));
        // The fingerprint stays together with the window it describes, so the next poll can still
        // be answered as unchanged or with a delta.
        QCOMPARE(room.knownFingerprint().value_or(QString()), QStringLiteral("2:1:2"));
        QCOMPARE(_stack->bar(), QString());
    }

    // Closing with a poll on its way: the late answer is dropped without harm.
    void answerAfterCloseIsDropped()
    {
        auto room = openRoom({1});
        route("/chat/messages", always(200, windowJson({1, 2}), true));
        room->tick();
        QTRY_COMPARE(_stack->server.heldAnswers(), 1);
        // Destroys the screen while its poll is on its way. The answer released next finds no
        // screen, and handling it must not touch the destroyed object.
        room.reset();
        _stack->server.releaseHeld();
        QTest::qWait(50);
        // Only the held poll: the late answer starts no further one.
        QCOMPARE(polls(), 1);
    }
};

// Supplies main() with an application object and runs the private slots. The moc file must be
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestChat)
#include "tst_chat.moc"

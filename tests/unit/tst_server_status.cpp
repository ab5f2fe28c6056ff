// Server status and announcements: records, the Japan-time label, the endpoints and the shared
// status in the app data notifier.

#include "models/ServerStatus.h"
#include "platform/Platform.h"
#include "providers/AppDataProvider.h"
#include "services/ApiExceptions.h"
#include "services/ApiService.h"
#include "transport/FakeIdentityProvider.h"
#include "transport/ScriptedHttpServer.h"
#include "transport/TaskRunner.h"
#include "utils/JsonReader.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {
// Text that isn't a valid JSON object gives an empty object instead of an error, so a typing slip
// in a test body would act like "{}".
QJsonObject json(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}
// The co_return is never reached, but it makes this a coroutine. The exception is therefore kept
// in the task and surfaces when the task is awaited, not when fails() is called.
QCoro::Task<ServerStatus> fails()
{
    throw NetworkException(QStringLiteral("down"));
    co_return ServerStatus();
}
// Taken by value so that the coroutine owns its copy for as long as the task lives.
QCoro::Task<ServerStatus> answers(ServerStatus s)
{
    co_return s;
}
} // namespace

class TestServerStatus : public QObject
{
    Q_OBJECT

private slots:
    // Missing and null fields both fall back to defaults: not online, count 0, no players.
    void status_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("online");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QStringList>("players");
        QTest::newRow("online") << QByteArray(
            R"({"status": "online", "online_count": 2, "players": ["Steve", "Alex"]})")
                                << true << qint64(2) << QStringList{"Steve", "Alex"};
        QTest::newRow("empty answer") << QByteArray("{}") << false << qint64(0) << QStringList{};
        QTest::newRow("nulls") << QByteArray(R"({"status": null, "online_count": null, "players": null})")
                               << false << qint64(0) << QStringList{};
        // The state is compared with case, so "ONLINE" doesn't count as online.
        QTest::newRow("other status")
            << QByteArray(R"({"status": "ONLINE"})") << false << qint64(0) << QStringList{};
        // Entries that aren't text are kept in text form: 7 becomes "7" and null becomes "null".
        // The list keeps its length of three.
        QTest::newRow("players in text form")
            << QByteArray(R"({"status": "online", "players": ["a", 7, null]})") << true << qint64(0)
            << QStringList{"a", "7", "null"};
    }
    void status()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, online);
        QFETCH(qint64, count);
        QFETCH(QStringList, players);
        const ServerStatus s = ServerStatus::fromJson(json(body));
        QCOMPARE(s.isOnline(), online);
        QCOMPARE(s.onlineCount, count);
        QCOMPARE(s.players, players);
    }

    // The other side of the tolerance for null: a value that is present but of the wrong type
    // throws JsonParseError. Even "3" isn't converted to a number.
    void wrongTypesFail_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("count as text") << QByteArray(R"({"online_count": "3"})");
        QTest::newRow("players as text") << QByteArray(R"({"players": "Steve"})");
        QTest::newRow("status as bool") << QByteArray(R"({"status": true})");
    }
    void wrongTypesFail()
    {
        QFETCH(QByteArray, body);
        QVERIFY_THROWS_EXCEPTION(JsonParseError, ServerStatus::fromJson(json(body)));
    }

    // The label shows the time at UTC+9, without a year. Month, day and hour aren't padded,
    // minutes have two digits, and text that can't be read as a date is returned trimmed.
    void publishedAtLabel_data()
    {
        QTest::addColumn<QVariant>("publishedAt"); // invalid = missing
        QTest::addColumn<QString>("label");
        QTest::newRow("missing") << QVariant() << "";
        QTest::newRow("blank") << QVariant("   ") << "";
        QTest::newRow("utc") << QVariant("2024-05-03T01:05:00Z") << "5月3日 10時05分";
        QTest::newRow("lower-case z") << QVariant("2024-05-03T01:05:00z") << "5月3日 10時05分";
        QTest::newRow("no zone read as utc") << QVariant("2024-05-03T01:05:00") << "5月3日 10時05分";
        QTest::newRow("japan offset") << QVariant("2024-05-03T10:05:00+09:00") << "5月3日 10時05分";
        QTest::newRow("offset without colon") << QVariant("2024-05-03T10:05:00+0900") << "5月3日 10時05分";
        // 20:30 at -05:00 is 01:30 UTC on January 1, and nine hours more give 10:30. The day and
        // the year both change on the way.
        QTest::newRow("negative offset") << QVariant("2024-12-31T20:30:00-05:00") << "1月1日 10時30分";
        // 15:00 UTC plus nine hours is exactly midnight, which belongs to the next day and is
        // written as 0時00分.
        QTest::newRow("crosses midnight") << QVariant("2024-12-31T15:00:00Z") << "1月1日 0時00分";
        // Seconds are cut off and not rounded, so 01:05:59.999 stays at minute 05.
        QTest::newRow("fraction dropped") << QVariant("2024-05-03T01:05:59.999Z") << "5月3日 10時05分";
        QTest::newRow("trimmed") << QVariant("  2024-05-03T01:05:00Z ") << "5月3日 10時05分";
        QTest::newRow("not a date") << QVariant(" next week ") << "next week";
        // February has no 30th day, so the text is shown as it came and isn't moved on to March 1.
        QTest::newRow("impossible date") << QVariant("2024-02-30T01:00:00Z") << "2024-02-30T01:00:00Z";
    }
    void publishedAtLabel()
    {
        QFETCH(QVariant, publishedAt);
        QFETCH(QString, label);
        Announcement a;
        // An invalid variant leaves publishedAt untouched, which keeps a missing time distinct
        // from the blank text of the next row.
        if (publishedAt.isValid())
            a.publishedAt = publishedAt.toString();
        QCOMPARE(a.publishedAtLabel(), label);
    }

    void endpoints()
    {
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        // Every target other than /server/status gets the announcement list. Its second entry has
        // only a title, so the record must accept missing fields.
        server.setHandler([](const ScriptedRequest &r) {
            if (r.target == "/server/status")
                return ScriptedAnswer::json(
                    200, R"({"status": "online", "online_count": 1, "players": ["Steve"]})");
            return ScriptedAnswer::json(200, R"({"announcements": [
                {"id": 1, "channel": "shop", "title": "A", "content": "**x**", "published_at": "2024-05-03T01:05:00Z"},
                {"title": "B"}]})");
        });
        FakeIdentityProvider identity;
        PlatformRegistry registry;
        registry.add(QStringLiteral("firebase_auth"), &identity);
        Platform::setRegistry(&registry);
        ApiService api(server.baseUrl(), std::chrono::milliseconds(3000));

        auto status = runTask(api.getServerStatus());
        // The error is checked first, because `value` is dereferenced on the next line.
        QVERIFY(!status.error);
        QVERIFY(status.value->isOnline());
        auto list = runTask(api.getAnnouncements(QStringLiteral("shop")));
        QVERIFY(!list.error);
        QCOMPARE(list.value->size(), 2);
        QCOMPARE(list.value->at(0).title, QStringLiteral("A"));
        QCOMPARE(list.value->at(1).publishedAtLabel(), QString());
        // Requests are recorded in order: index 0 is the status call and index 1 the announcements
        // call, with the channel passed in the query.
        QCOMPARE(server.requests().at(1).target, QByteArray("/announcements?channel=shop"));
        Platform::setRegistry(nullptr);
    }

    void sharedStatusKeepsTheLastOnFailure()
    {
        ServerStatus up;
        up.status = QStringLiteral("online");
        bool fail = false;
        // `fail` is captured by reference and read at each fetch, so setting it later turns the
        // next fetch into a failure. `up` is a copy.
        AppDataProvider data([&fail, up] { return fail ? fails() : answers(up); });
        QSignalSpy changed(&data, &AppDataProvider::changed);
        QVERIFY(!data.hasServerStatus());
        QVERIFY(!runTask(done(data.fetchServerStatus())).error);
        QVERIFY(data.serverStatus()->isOnline());
        QCOMPARE(changed.count(), 1);
        fail = true;
        // The error reaches the caller, but the stored status stays online and no change is
        // announced, so the signal count remains 1.
        QVERIFY(runTask(done(data.fetchServerStatus())).error);
        QVERIFY(data.serverStatus()->isOnline());
        QCOMPARE(changed.count(), 1);
    }
};

// These tests use no windows or images, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestServerStatus)
#include "tst_server_status.moc"

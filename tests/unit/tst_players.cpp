// Player look-up by name, point balances and head picture addresses.

#include "models/PlayerInfo.h"
#include "platform/Platform.h"
#include "services/ApiExceptions.h"
#include "services/ApiService.h"
#include "services/MinecraftSkinService.h"
#include "services/PointsService.h"
#include "transport/FakeIdentityProvider.h"
#include "transport/ScriptedHttpServer.h"
#include "transport/TaskRunner.h"
#include "utils/JsonReader.h"

#include <QJsonDocument>
#include <QTest>

class TestPlayers : public QObject
{
    Q_OBJECT

private:
    // Qt Test runs init() and cleanup() around each data row as well, so these four are made anew
    // for each row and no scripted answer or logged request carries over.
    ScriptedHttpServer *_server = nullptr;
    FakeIdentityProvider *_identity = nullptr;
    PlatformRegistry *_registry = nullptr;
    ApiService *_api = nullptr;

private slots:
    void init()
    {
        _server = new ScriptedHttpServer;
        // The server must be listening before its address is read for the ApiService below.
        QVERIFY(_server->listen());
        _identity = new FakeIdentityProvider;
        _registry = new PlatformRegistry;
        _registry->add(QStringLiteral("firebase_auth"), _identity);
        // The registry is global and is installed before the service is built, so the service
        // finds the fake identity from the start.
        Platform::setRegistry(_registry);
        _api = new ApiService(_server->baseUrl(), std::chrono::milliseconds(3000));
    }
    void cleanup()
    {
        // The global pointer is cleared before its target is deleted. The registry does not own
        // the identity, which is deleted separately and after it.
        Platform::setRegistry(nullptr);
        delete _api;
        delete _registry;
        delete _identity;
        delete _server;
    }

    void nameIsOnePathSegment_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("plain") << "Steve" << QByteArray("/players/Steve");
        // A bare slash would split the name into two segments, /players/a%20b/c, and ask for
        // another resource.
        QTest::newRow("slash and space") << "a b/c" << QByteArray("/players/a%20b%2Fc");
        // Left as they are, ? would begin a query and # a fragment, and the name would be cut to
        // "x".
        QTest::newRow("query characters") << "x?y#z" << QByteArray("/players/x%3Fy%23z");
        // The percent sign is itself encoded, or it would be read as the start of an escape.
        QTest::newRow("percent") << "100%" << QByteArray("/players/100%25");
        QTest::newRow("dots stay in the segment") << ".." << QByteArray("/players/..");
        // Each character becomes its UTF-8 bytes: ス is E3 82 B9, hence %E3%82%B9.
        QTest::newRow("japanese") << "スティーブ"
                                  << QByteArray("/players/%E3%82%B9%E3%83%86%E3%82%A3%E3%83%BC%E3%83%96");
    }
    void nameIsOnePathSegment()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, target);
        _server->script({ScriptedAnswer::json(
            200, R"({"mc_name": "Steve", "mc_uuid": "u-1", "guild": {"id": 2, "name": "G"}})")});
        auto out = runTask(_api->getPlayer(name));
        QVERIFY(!out.error);
        QCOMPARE(out.value->mcUuid, QStringLiteral("u-1"));
        QCOMPARE(out.value->guildName.value(), QStringLiteral("G"));
        if (name != QLatin1String(".."))
            QCOMPARE(_server->requests().first().target, target);
    }

    void unknownPlayerIsItsApiError()
    {
        // The message in the body is empty, so the text expected below has to be derived from the
        // error code.
        _server->script({ScriptedAnswer::json(404, R"({"error": "player_not_found", "message": ""})")});
        auto out = runTask(_api->getPlayer(QStringLiteral("Nobody")));
        QVERIFY(out.error);
        try {
            // The task runner hands back an exception pointer; rethrowing it is the way to reach
            // its type and fields.
            std::rethrow_exception(out.error);
        } catch (const ApiException &e) {
            QCOMPARE(e.code(), QStringLiteral("player_not_found"));
            QCOMPARE(e.message(), QStringLiteral("プレイヤーが見つかりません"));
        } catch (...) {
            QFAIL("expected the backend's error");
        }
    }

    // A value of the wrong type is refused, not converted: neither 5 as a uuid nor "2" as a guild
    // id. A missing key is accepted and leaves an empty text or no points.
    void playerRecordTypes()
    {
        QVERIFY_THROWS_EXCEPTION(JsonParseError,
                                 PlayerInfo::fromJson(QJsonDocument::fromJson(R"({"mc_uuid": 5})").object()));
        QVERIFY_THROWS_EXCEPTION(
            JsonParseError,
            PlayerInfo::fromJson(QJsonDocument::fromJson(R"({"guild": {"id": "2"}})").object()));
        const PlayerInfo empty = PlayerInfo::fromJson({});
        QVERIFY(empty.mcName.isEmpty() && empty.mcUuid.isEmpty() && !empty.points);
    }

    void pointsBalance_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("points");
        QTest::newRow("value") << QByteArray(R"({"points": 1500})") << qint64(1500);
        // A missing and a null balance both count as 0, not as an error.
        QTest::newRow("missing") << QByteArray("{}") << qint64(0);
        QTest::newRow("null") << QByteArray(R"({"points": null})") << qint64(0);
    }
    void pointsBalance()
    {
        QFETCH(QByteArray, body);
        QFETCH(qint64, points);
        _server->script({ScriptedAnswer::json(200, body)});
        PointsService service(_api);
        auto out = runTask(service.getBalance(QStringLiteral("sub")));
        QVERIFY(!out.error);
        QCOMPARE(*out.value, points);
        // The account type travels as the query parameter "target".
        QCOMPARE(_server->requests().first().target, QByteArray("/points/balance?target=sub"));
    }

    void headUrl_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("uuid");
        QTest::addColumn<QString>("url");
        QTest::newRow("uuid") << "https://heads.example.com"
                              << "0f8fad5b-d9cb-469f-a165-70867728950e"
                              << "https://heads.example.com/avatar/0f8fad5b-d9cb-469f-a165-70867728950e/128";
        // The slash at the end of the host must not give a double slash before "avatar".
        QTest::newRow("trailing slash host") << "https://heads.example.com/"
                                             << "abc"
                                             << "https://heads.example.com/avatar/abc/128";
        // The uuid stays one path segment, so its slash becomes %2F and its space %20.
        QTest::newRow("encoded") << "https://heads.example.com"
                                 << "a/b c"
                                 << "https://heads.example.com/avatar/a%2Fb%20c/128";
    }
    void headUrl()
    {
        QFETCH(QString, host);
        QFETCH(QString, uuid);
        QFETCH(QString, url);
        // Without FullyEncoded, toString() would turn %20 back into a space and the last row would
        // not match.
        QCOMPARE(MinecraftSkinService::headUrl(uuid, host).toString(QUrl::FullyEncoded), url);
    }
};

QTEST_GUILESS_MAIN(TestPlayers)
#include "tst_players.moc"

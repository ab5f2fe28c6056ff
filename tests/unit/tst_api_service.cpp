/*
 * Checks an HTTP API client from both ends: tests run its coroutines against a local scripted
 * server, then compare what the caller received, what the server recorded and which diagnostic
 * lines were logged. A test scripts the server's answers if it needs particular ones, hands a
 * request to runTask and reads the outcome as a value or a captured exception, which describe()
 * flattens into comparable strings. The server, service, fake identity and platform registry are
 * rebuilt around every test row, so recorded requests and log lines start empty. The identity has
 * to be registered before a request is made, because requests carry its token.
 */
#include "TestSupport.h"
#include "transport/FakeIdentityProvider.h"
#include "transport/ScriptedHttpServer.h"
#include "transport/TaskRunner.h"

#include "platform/Platform.h"
#include "services/ApiExceptions.h"
#include "services/ApiService.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <optional>

namespace {

// The kind, code and message of whatever a request threw.
struct Failure
{
    // The thrown class's own name, or one of the markers "none", "std::exception" and "unknown"
    // that describe() supplies itself.
    QString kind;
    // Filled for ApiException and FirebaseAuthUserException; the other branches of describe()
    // leave it empty, so rows expecting those kinds give "" here.
    QString code;
    QString message;
};

// Rethrows the stored exception to get its dynamic type back. Handlers are tried from top to
// bottom, so the two types that carry a code stand before the more general AppException, and
// std::exception comes after all three. Moving a general handler up would lose the code or the
// class name.
Failure describe(const std::exception_ptr &error)
{
    // Has to come first: std::rethrow_exception requires a non-null pointer, and a null one is
    // simply how a successful request looks here.
    if (!error)
        return {QStringLiteral("none"), {}, {}};
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        return {e.className(), e.code(), e.message()};
    } catch (const FirebaseAuthUserException &e) {
        return {e.className(), e.code(), e.message()};
    } catch (const AppException &e) {
        return {e.className(), {}, e.message()};
    } catch (const std::exception &e) {
        return {QStringLiteral("std::exception"), {}, QString::fromUtf8(e.what())};
    } catch (...) {
        return {QStringLiteral("unknown"), {}, {}};
    }
}

// The using-declarations republish the request methods as public names, so tests can call them
// directly, and the last one inherits the constructors, so a test can choose the base URL and the
// time limit.
class TestableApi : public ApiService
{
public:
    using ApiService::_delete;
    using ApiService::_get;
    using ApiService::_multipart;
    using ApiService::_patch;
    using ApiService::_post;
    using ApiService::_put;
    using ApiService::_send;
    using ApiService::ApiService;
};

// The one text expected with NetworkException, whatever the cause. Details of the cause are looked
// for in the log lines instead.
const QString kNetwork = QString::fromUtf8(AppMessages::network);

} // namespace

// Qt Test runs the private slots as tests, with init() and cleanup() around each data row. A slot
// named like a test plus "_data" is not a test itself; it supplies that test's rows, and its
// column names and types must match the QFETCH lines.
class TestApiService : public QObject
{
    Q_OBJECT

private:
    // This and the three raw pointers below are created in init() and deleted in cleanup(), so
    // they are valid only between the two.
    ScriptedHttpServer *_server = nullptr;
    TestableApi *_api = nullptr;
    FakeIdentityProvider *_identity = nullptr;
    PlatformRegistry *_registry = nullptr;
    std::optional<TestSupport::LogCapture> _log; // from init() to cleanup()

    QStringList logLines() const { return _log->lines(); }

    // Not a coroutine itself: it passes on the task of _send with the last optional argument
    // unset. Temporaries given as method and path live until the end of the caller's full
    // expression, so in runTask(request(...)) they last as long as the runTask call.
    QCoro::Task<QJsonObject> request(const QString &method, const QString &path,
                                     std::optional<OrderedJsonObject> body = std::nullopt)
    {
        return _api->_send(method, path, std::move(body), std::nullopt);
    }

private slots:
    // Builds the fixture from the outside in: the log capture first, so that setup is captured
    // too, then the server, whose baseUrl() is read after listen() has succeeded, and last the
    // registry that makes the identity reachable through Platform.
    void init()
    {
        _log.emplace();
        _server = new ScriptedHttpServer;
        QVERIFY(_server->listen());
        // 400 ms is the limit on waiting for an answer to start. The timing tests choose their
        // delays relative to it, so changing it means revisiting them.
        _api = new TestableApi(_server->baseUrl(), std::chrono::milliseconds(400));
        _identity = new FakeIdentityProvider;
        _registry = new PlatformRegistry;
        QVERIFY(_registry->add(QStringLiteral("firebase_auth"), _identity));
        Platform::setRegistry(_registry);
    }

    // Checks the log before taking the fixture apart, since the check needs both the captured
    // lines and the identity's token. It covers every test, so a new log line containing the token
    // fails whichever test triggers it.
    void cleanup()
    {
        // Whatever happened, the token never reaches a log line.
        for (const QString &line : logLines())
            QVERIFY2(!line.contains(_identity->token), qPrintable(line));
        // Platform holds this registry globally, so it is detached before the registry is deleted;
        // otherwise the global would point at freed memory until the next init().
        Platform::setRegistry(nullptr);
        delete _registry;
        delete _api;
        delete _server;
        delete _identity;
        // The capture ends last, so anything logged while the objects above are destroyed still
        // goes to it.
        _log.reset();
    }

    // One scripted answer per row, with the complete outcome expected for GET /things. Failing
    // rows leave "result" empty because answers() compares it only when kind is "none". Log lines
    // are given as prefixes, so a row can stop where variable detail begins.
    void answers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("result"); // compact JSON of the returned object
        QTest::addColumn<QString>("logLine");   // a diagnostic line that must be written ("" = none)

        // The fallback texts: the first for a code the client has no text for, the second for an
        // error answer without a usable code, the third for every 401 row.
        const QString generic = QStringLiteral("エラーが発生しました");
        const QString internal = QStringLiteral("サーバーでエラーが発生しました");
        const QString auth = QStringLiteral("再ログインが必要です");

        QTest::newRow("object") << 200 << QByteArray(R"({"a":1,"b":"x"})") << "none"
                                << ""
                                << "" << QByteArray(R"({"a":1,"b":"x"})") << "";
        QTest::newRow("201 object") << 201 << QByteArray(R"({"id":7})") << "none"
                                    << ""
                                    << "" << QByteArray(R"({"id":7})") << "";
        // An empty 2xx body counts as success and yields an empty object, so callers of endpoints
        // that return nothing need no special case.
        QTest::newRow("empty body") << 200 << QByteArray() << "none"
                                    << ""
                                    << "" << QByteArray("{}") << "";
        // Valid JSON that is not an object also succeeds but is dropped: the caller gets {} rather
        // than the list. The number and text rows below follow the same rule.
        QTest::newRow("list body") << 200 << QByteArray("[1,2,3]") << "none"
                                   << ""
                                   << "" << QByteArray("{}") << "";
        QTest::newRow("number body") << 204 << QByteArray("42") << "none"
                                     << ""
                                     << "" << QByteArray("{}") << "";
        QTest::newRow("text body") << 200 << QByteArray(R"("ok")") << "none"
                                   << ""
                                   << "" << QByteArray("{}") << "";
        // The byte FF can't occur in UTF-8. It comes back as EF BF BD, the encoding of U+FFFD, so
        // one bad byte changes a character instead of failing the whole answer.
        QTest::newRow("malformed utf-8 is replaced") << 200 << QByteArray("{\"n\":\"a\xff\"}") << "none"
                                                     << ""
                                                     << "" << QByteArray("{\"n\":\"a\xef\xbf\xbd\"}") << "";
        // A 2xx status is not enough: a body that doesn't parse is reported as a network failure,
        // and only the log tells that parsing was the cause.
        QTest::newRow("non-JSON 2xx")
            << 200 << QByteArray("<html>ok</html>") << "NetworkException"
            << "" << kNetwork << QByteArray() << "[ApiService] GET /things JSONパース失敗: ";
        // Two values without brackets are not one JSON document, so this fails where the list row
        // "[1,2,3]" succeeds.
        QTest::newRow("two values 2xx")
            << 200 << QByteArray("1,2") << "NetworkException"
            << "" << kNetwork << QByteArray() << "[ApiService] GET /things JSONパース失敗: ";
        // Blank is not the same as empty: two spaces go to the parser and fail, while a body of
        // zero bytes gives {}.
        QTest::newRow("blank body 2xx")
            << 200 << QByteArray("  ") << "NetworkException"
            << "" << kNetwork << QByteArray() << "[ApiService] GET /things JSONパース失敗: ";
        // An error answer that isn't JSON still becomes an ApiException. The code falls back to
        // "internal", and the status and raw body are kept in the log line.
        QTest::newRow("HTML 404")
            << 404 << QByteArray("<html>missing</html>") << "ApiException"
            << "internal" << internal << QByteArray()
            << "[ApiService] GET /things HTTP404 code=internal body=<html>missing</html>";
        // The message is only whitespace once the JSON escape \t is decoded, so it counts as
        // missing and the text for "validation" is used. The log keeps the body as received, with
        // the escape undecoded.
        QTest::newRow("blank message")
            << 400 << QByteArray(R"({"error":"validation","message":" \t "})") << "ApiException"
            << "validation" << QStringLiteral("入力内容に誤りがあります") << QByteArray()
            << R"([ApiService] GET /things HTTP400 code=validation body={"error":"validation","message":" \t "})";
        // A server message with real content wins over the client's text for the code, after the
        // spaces in front and the newline behind are trimmed.
        QTest::newRow("non-blank message")
            << 400 << QByteArray(R"({"error":"validation","message":"  名前が長すぎます\n"})")
            << "ApiException"
            << "validation" << QStringLiteral("名前が長すぎます") << QByteArray() << "";
        QTest::newRow("message without code")
            << 422 << QByteArray(R"({"message":"だめです"})") << "ApiException"
            << "internal" << QStringLiteral("だめです") << QByteArray() << "";
        // A JSON null counts as an absent code and gives "internal", unlike the number in the
        // "non-text code" row, which is rejected.
        QTest::newRow("null code") << 500 << QByteArray(R"({"error":null})") << "ApiException"
                                   << "internal" << internal << QByteArray()
                                   << R"([ApiService] GET /things HTTP500 code=internal body={"error":null})";
        // The code decides here, not the status: "banned" gets its own exception and fixed text,
        // and the server's "x" is dropped. The next row has the same 403 with another code and
        // stays an ApiException.
        QTest::newRow("banned 403") << 403 << QByteArray(R"({"error":"banned","message":"x"})")
                                    << "BannedException"
                                    << "" << QStringLiteral("アカウントが利用停止されています")
                                    << QByteArray() << "[ApiService] GET /things HTTP403 code=banned body=";
        QTest::newRow("forbidden 403")
            << 403 << QByteArray(R"({"error":"forbidden"})") << "ApiException"
            << "forbidden" << QStringLiteral("この操作を行う権限がありません") << QByteArray() << "";
        // A 401 becomes AuthException with a fixed text whatever the body holds. The rows that
        // follow repeat this for an empty body, a list, HTML and fields of the wrong type.
        QTest::newRow("401 object") << 401 << QByteArray(R"({"error":"token_expired","message":"x"})")
                                    << "AuthException"
                                    << "" << auth << QByteArray()
                                    << "[ApiService] GET /things HTTP401 code=token_expired body=";
        QTest::newRow("401 empty") << 401 << QByteArray() << "AuthException"
                                   << "" << auth << QByteArray() << "";
        QTest::newRow("401 list") << 401 << QByteArray("[1]") << "AuthException"
                                  << "" << auth << QByteArray() << "";
        QTest::newRow("401 html") << 401 << QByteArray("<h1>no</h1>") << "AuthException"
                                  << "" << auth << QByteArray() << "";
        QTest::newRow("401 non-text fields")
            << 401 << QByteArray(R"({"error":5,"message":{"a":1}})") << "AuthException"
            << "" << auth << QByteArray() << "";
        // An unknown code is passed through unchanged for callers to test, while the text shown
        // falls back to the general one.
        QTest::newRow("unknown code") << 409 << QByteArray(R"({"error":"mystery"})") << "ApiException"
                                      << "mystery" << generic << QByteArray() << "";
        QTest::newRow("unknown code, blank message")
            << 409 << QByteArray(R"({"error":"mystery","message":""})") << "ApiException"
            << "mystery" << generic << QByteArray() << "";
        // A 5xx status doesn't force the "internal" text: a code the client knows keeps its own
        // message.
        QTest::newRow("table code 5xx")
            << 502 << QByteArray(R"({"error":"upstream"})") << "ApiException"
            << "upstream" << QStringLiteral("サーバーのデータに現在アクセスできません") << QByteArray() << "";
        // A code or message of the wrong JSON type makes the error body unusable, so the caller
        // sees a NetworkException and the log has the transport failure line. With a 401 the same
        // kind of body still gives AuthException, as the "401 non-text fields" row shows.
        QTest::newRow("non-text code")
            << 400 << QByteArray(R"({"error":12})") << "NetworkException"
            << "" << kNetwork << QByteArray() << "[ApiService] GET /things 通信失敗: ";
        QTest::newRow("non-text message")
            << 400 << QByteArray(R"({"error":"validation","message":["x"]})") << "NetworkException"
            << "" << kNetwork << QByteArray() << "[ApiService] GET /things 通信失敗: ";
    }

    // Plays one row's answer and compares kind, code and message. The returned object is
    // serialised compactly, which makes the comparison a plain byte comparison.
    void answers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, kind);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(QByteArray, result);
        QFETCH(QString, logLine);

        _server->script({ScriptedAnswer::json(status, body)});
        const auto out = runTask(request(QStringLiteral("GET"), QStringLiteral("/things")));
        QVERIFY(out.finished);
        const Failure f = describe(out.error);
        QCOMPARE(f.kind, kind);
        QCOMPARE(f.code, code);
        QCOMPARE(f.message, message);
        // The value is dereferenced only for rows that expect success; after a failure there is no
        // result to read.
        if (kind == QLatin1String("none"))
            QCOMPARE(QJsonDocument(*out.value).toJson(QJsonDocument::Compact), result);
        if (!logLine.isEmpty()) {
            const QStringList lines = logLines();
            QVERIFY2(std::any_of(lines.begin(), lines.end(),
                                 [&](const QString &l) { return l.startsWith(logLine); }),
                     qPrintable(lines.join(QLatin1Char('\n'))));
        }
        // A single recorded request proves that no status or body in the table sets off a second
        // attempt.
        QCOMPARE(_server->requests().size(), 1);
    }

    void authChallengeIsAnAnswer()
    {
        // A 401 that asks for credentials is still just an answer: no prompt, no wait.
        ScriptedAnswer a = ScriptedAnswer::json(401, R"({"error":"unauthorized"})");
        // This header invites an HTTP client to obtain credentials and send the request again, so
        // the request count of 1 below is the point of the test.
        a.headers = {{"WWW-Authenticate", "Bearer realm=\"zelora\""}};
        _server->script({a});
        const auto out = runTask(request(QStringLiteral("GET"), QStringLiteral("/account/me")));
        QVERIFY(out.finished);
        QCOMPARE(describe(out.error).kind, QStringLiteral("AuthException"));
        QCOMPARE(_server->requests().size(), 1);
    }

    // POST without a body and DELETE with one are listed on purpose: whether a body is sent
    // depends on the argument, not on the method.
    void headersAndBody_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("withBody");
        QTest::newRow("GET") << "GET" << false;
        QTest::newRow("POST with body") << "POST" << true;
        QTest::newRow("POST without body") << "POST" << false;
        QTest::newRow("PUT") << "PUT" << true;
        QTest::newRow("PATCH") << "PATCH" << true;
        QTest::newRow("DELETE") << "DELETE" << false;
        QTest::newRow("DELETE with body") << "DELETE" << true;
    }

    void headersAndBody()
    {
        QFETCH(QString, method);
        QFETCH(bool, withBody);
        std::optional<OrderedJsonObject> body;
        if (withBody)
            body =
                OrderedJsonObject{{QStringLiteral("名前"), QStringLiteral("ゼロ")}, {QStringLiteral("n"), 3}};
        // No answer is scripted, so the test relies on the server's default reply being one the
        // service accepts.
        const auto out = runTask(request(method, QStringLiteral("/guilds/mine"), body));
        QVERIFY(!out.error);
        QCOMPARE(_server->requests().size(), 1);
        const ScriptedRequest &req = _server->requests().first();
        QCOMPARE(req.method, method.toLatin1());
        QCOMPARE(req.target, QByteArray("/guilds/mine"));
        QCOMPARE(req.header("Authorization"), QByteArray("Bearer ") + _identity->token.toUtf8());
        // Expected even when there is no body, so the GET row checks it too.
        QCOMPARE(req.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(req.header("User-Agent"), QByteArray("ZLRApp"));
        // The three headers in this order.
        QList<QByteArray> order;
        // Collects just these three names, spelled exactly so, and ignores headers such as Host. A
        // header sent twice would appear twice in the list and fail the comparison.
        for (const auto &[name, value] : req.headers)
            if (name == "Authorization" || name == "Content-Type" || name == "User-Agent")
                order << name;
        QCOMPARE(order, (QList<QByteArray>{"Authorization", "Content-Type", "User-Agent"}));
        if (withBody) {
            // Keys in the order given, not sorted.
            QCOMPARE(req.body, QByteArray("{\"名前\":\"ゼロ\",\"n\":3}"));
        } else {
            QVERIFY(req.body.isEmpty());
            // A request without a body may either omit Content-Length or send 0; both are valid
            // HTTP.
            QVERIFY(req.header("Content-Length").isEmpty() || req.header("Content-Length") == "0");
        }
    }

    // The body writer gives Qt's own bytes for every kind of value: written in Qt's (sorted)
    // key order the text is identical, and in any other order it reads back the same.
    void orderedWriterMatchesQt_data()
    {
        QTest::addColumn<QByteArray>("object");
        QTest::newRow("escapes") << QByteArray(
            "{\"q\":\"a\\\"b\\\\c/\\n\\t\\r\\b\\f\\u0001\\u001f\",\"k\\\"ey\":\"\"}");
        QTest::newRow("unicode") << QByteArray(R"({"名前":"ゼロ😀","é":"\u2028x"})");
        // 9007199254740993 is 2^53 + 1, the first positive integer a double can't hold, so this
        // row shows up a writer that turns integers into doubles where Qt does not.
        QTest::newRow("numbers") << QByteArray(
            R"({"a":0,"b":-1,"c":1.5,"d":1e300,"e":-2.5e-7,"f":9007199254740993,"g":0.1})");
        QTest::newRow("literals") << QByteArray(R"({"t":true,"f":false,"n":null})");
        QTest::newRow("nested") << QByteArray(R"({"o":{"b":1,"a":[1,"x",{"d":null}]},"e":{},"l":[]})");
        QTest::newRow("empty key") << QByteArray(R"({"":1,"z":2})");
    }
    // QJsonObject returns its keys sorted. Inserting them in that order allows a byte comparison
    // with Qt's output; inserting them backwards changes the bytes, so that text is parsed again
    // and compared as an object. keys() must then report the backward order.
    void orderedWriterMatchesQt()
    {
        QFETCH(QByteArray, object);
        QJsonParseError error;
        const QJsonObject o = QJsonDocument::fromJson(object, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        OrderedJsonObject sorted, reversed;
        const QStringList keys = o.keys();
        for (const QString &key : keys)
            sorted.insert(key, o.value(key));
        for (auto it = keys.crbegin(); it != keys.crend(); ++it)
            reversed.insert(*it, o.value(*it));
        QCOMPARE(sorted.toJson(), QJsonDocument(o).toJson(QJsonDocument::Compact));
        QCOMPARE(QJsonDocument::fromJson(reversed.toJson()).object(), o);
        QStringList backwards = keys;
        std::reverse(backwards.begin(), backwards.end());
        QCOMPARE(reversed.keys(), backwards);
    }

    void orderedWriterKeepsTheGivenOrder()
    {
        const OrderedJsonObject inner{{QStringLiteral("z"), 1}, {QStringLiteral("a"), 2}};
        OrderedJsonObject body{{QStringLiteral("udid"), QStringLiteral("x")},
                               {QStringLiteral("platform"), QStringLiteral("windows")}};
        body.insert(QStringLiteral("nested"), inner);
        body.insert(QStringLiteral("list"), QList<OrderedJsonObject>{inner, OrderedJsonObject()});
        body.insert(QStringLiteral("platform"), QStringLiteral("linux")); // replaced where it stands
        body.insert(QStringLiteral("gone"), 1);
        // Inserting an undefined value removes the key, so "gone" is missing from the expected
        // text although it was set to 1 just before.
        body.insert(QStringLiteral("gone"), QJsonValue(QJsonValue::Undefined));
        const QByteArray expected =
            R"({"udid":"x","platform":"linux","nested":{"z":1,"a":2},"list":[{"z":1,"a":2},{}]})";
        QCOMPARE(body.toJson(), expected);
        QCOMPARE(OrderedJsonObject().toJson(), QByteArray("{}"));
    }

    // Every endpoint's body, byte for byte, keys in the order the backend documents.
    void endpointBodies_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("body");
        // The call in endpointBodies() passes only the identifier and the providers; "platform" is
        // added by the service, and the row fixes its place between them.
        QTest::newRow("auth sync")
            << "authSync" << QByteArray("POST") << QByteArray("/auth/sync")
            << QByteArray(R"({"udid":"fp-0123","platform":"windows","providers":["google","email"]})");
        QTest::newRow("game account link")
            << "linkMinecraft" << QByteArray("POST") << QByteArray("/account/links/minecraft")
            << QByteArray(R"({"otp_code":"AB12CD","account_type":"sub"})");
        QTest::newRow("game account unlink")
            << "unlinkMinecraft" << QByteArray("DELETE") << QByteArray("/account/links/minecraft")
            << QByteArray(R"({"account_type":"main"})");
        QTest::newRow("automatic renewal")
            << "autoRenew" << QByteArray("POST") << QByteArray("/store/subscription/auto-renew")
            << QByteArray(R"({"enabled":false})");
        QTest::newRow("discord link has no body")
            << "discordLink" << QByteArray("POST") << QByteArray("/account/links/discord/authorize")
            << QByteArray();
    }
    // Maps the row's endpoint name to a typed service call. done() gives the calls one common
    // outcome type, so a single variable can hold any of them. The last branch takes every name
    // not matched above: a new row without its own branch would call startDiscordLink() and fail
    // on the target.
    void endpointBodies()
    {
        QFETCH(QString, endpoint);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, body);
        _server->script({ScriptedAnswer::json(200, "{\"authorize_url\": \"https://d.example/a\"}")});
        TaskOutcome<int> out;
        if (endpoint == QLatin1String("authSync"))
            out = runTask(done(_api->authSync(QStringLiteral("fp-0123"),
                                              {QStringLiteral("google"), QStringLiteral("email")})));
        else if (endpoint == QLatin1String("linkMinecraft"))
            out = runTask(done(_api->linkMinecraft(QStringLiteral("AB12CD"), QStringLiteral("sub"))));
        else if (endpoint == QLatin1String("unlinkMinecraft"))
            out = runTask(done(_api->unlinkMinecraft(QStringLiteral("main"))));
        else if (endpoint == QLatin1String("autoRenew"))
            out = runTask(done(_api->setSubscriptionAutoRenew(false)));
        else
            out = runTask(done(_api->startDiscordLink()));
        QVERIFY(out.finished);
        QCOMPARE(_server->requests().size(), 1);
        const ScriptedRequest &req = _server->requests().first();
        QCOMPARE(req.method, method);
        QCOMPARE(req.target, target);
        QCOMPARE(req.body, body);
    }

    void urls_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("withQuery");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("plain path") << "/server/status" << false << QByteArray("/server/status");
        QTest::newRow("path keeps its own query")
            << "/rankings/points?period=week" << false << QByteArray("/rankings/points?period=week");
        // The value "a b&c=d+e/ü#" has each character that could be misread in a query: space
        // becomes %20, & %26, = %3D, + %2B, / %2F, # %23, and ü its two UTF-8 bytes %C3%BC. The
        // pairs keep the order given, q before page.
        QTest::newRow("query encoded")
            << "/players/search" << true
            << QByteArray("/players/search?q=a%20b%26c%3Dd%2Be%2F%C3%BC%23&page=2");
        // Passing pairs discards a query already in the path, so old=1 disappears. To keep such a
        // query, pass no pairs, as in the row "path keeps its own query".
        QTest::newRow("query replaces the path's")
            << "/players/search?old=1" << true
            << QByteArray("/players/search?q=a%20b%26c%3Dd%2Be%2F%C3%BC%23&page=2");
    }

    void urls()
    {
        QFETCH(QString, path);
        QFETCH(bool, withQuery);
        QFETCH(QByteArray, target);
        // Left unset, not set to an empty list, in rows without a query, so they test the path
        // going out as written.
        std::optional<ApiService::Pairs> query;
        if (withQuery)
            query = ApiService::Pairs{{QStringLiteral("q"), QStringLiteral("a b&c=d+e/ü#")},
                                      {QStringLiteral("page"), QStringLiteral("2")}};
        const auto out = runTask(_api->_get(path, query));
        QVERIFY(!out.error);
        QCOMPARE(_server->requests().size(), 1);
        QCOMPARE(_server->requests().first().target, target);
    }

    // Rows expect a GET to be sent once more when the connection breaks, and a POST or DELETE not
    // at all, since the server may already have acted on it. The final 200 in each script shows
    // the difference: a wrong resend would reach it and turn the failure into a success.
    void closedConnections_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QList<int>>(
            "script"); // 0 = reset, 1 = close without answer, 2 = cut mid-body, 200 = answer
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("resendLines");

        QTest::newRow("GET reset, then answered") << "GET" << QList<int>{0, 200} << 2 << "none" << 1;
        QTest::newRow("GET closed, then answered") << "GET" << QList<int>{1, 200} << 2 << "none" << 1;
        QTest::newRow("GET cut mid-body, then answered") << "GET" << QList<int>{2, 200} << 2 << "none" << 1;
        QTest::newRow("POST cut mid-body") << "POST" << QList<int>{2, 200} << 1 << "NetworkException" << 0;
        // The second reset ends it: two requests and one resend line, with the 200 left unused.
        // This guards the bound of one extra attempt.
        QTest::newRow("GET reset twice") << "GET" << QList<int>{0, 0, 200} << 2 << "NetworkException" << 1;
        QTest::newRow("POST reset") << "POST" << QList<int>{0, 200} << 1 << "NetworkException" << 0;
        QTest::newRow("DELETE closed") << "DELETE" << QList<int>{1, 200} << 1 << "NetworkException" << 0;
    }

    void closedConnections()
    {
        QFETCH(QString, method);
        QFETCH(QList<int>, script);
        QFETCH(int, requests);
        QFETCH(QString, kind);
        QFETCH(int, resendLines);
        QList<ScriptedAnswer> answers;
        // Turns the row's numbers into server behaviour; any number other than 0, 1 or 2 gives the
        // normal 200 answer.
        for (int s : script)
            answers << (s == 0   ? ScriptedAnswer::reset()
                        : s == 1 ? ScriptedAnswer::close()
                        : s == 2 ? ScriptedAnswer::cutBody(R"({"payload":"0123456789abcdefghijklmnop"})")
                                 : ScriptedAnswer::json(200, "{\"ok\":true}"));
        _server->script(answers);
        const auto out = runTask(request(method, QStringLiteral("/r")));
        QVERIFY(out.finished);
        QCOMPARE(describe(out.error).kind, kind);
        QCOMPARE(_server->requests().size(), requests);
        const QString resendLine =
            QStringLiteral("[ApiService] ") + method + QStringLiteral(" /r 接続が閉じられていたため再接続");
        // Counts lines equal to the whole text, so a resend logged twice or not at all fails. The
        // failure line below is matched by prefix because its ending varies.
        QCOMPARE(logLines().count(resendLine), resendLines);
        if (kind != QLatin1String("none")) {
            const QStringList lines = logLines();
            QVERIFY(std::any_of(lines.begin(), lines.end(), [&](const QString &l) {
                return l.startsWith(QStringLiteral("[ApiService] ") + method
                                    + QStringLiteral(" /r 通信失敗: "));
            }));
        }
    }

    void answerStartLimit_data()
    {
        QTest::addColumn<int>("headerDelayMs");
        QTest::addColumn<int>("bodyPauseMs");
        QTest::addColumn<QString>("kind");
        // 1200 ms is three times the 400 ms limit. Spent before the headers it ends the request;
        // spent inside the body, in the next row, it doesn't, because the limit covers only the
        // wait for the answer to start.
        QTest::newRow("slow start hits the limit") << 1200 << 0 << "NetworkException";
        QTest::newRow("slow body does not") << 0 << 1200 << "none";
    }

    void answerStartLimit()
    {
        QFETCH(int, headerDelayMs);
        QFETCH(int, bodyPauseMs);
        QFETCH(QString, kind);
        ScriptedAnswer a = ScriptedAnswer::json(200, R"({"payload":"0123456789abcdefghij"})");
        a.headerDelayMs = headerDelayMs;
        a.bodyPauseMs = bodyPauseMs;
        _server->script({a});
        const auto out = runTask(request(QStringLiteral("GET"), QStringLiteral("/slow")));
        QVERIFY(out.finished);
        QCOMPARE(describe(out.error).kind, kind);
        if (kind == QLatin1String("none"))
            QCOMPARE(out.value->value(QStringLiteral("payload")).toString(),
                     QStringLiteral("0123456789abcdefghij"));
        else
            QCOMPARE(describe(out.error).message, kNetwork);
        // A time-out is not a closed connection: no second attempt.
        QCOMPARE(_server->requests().size(), 1);
    }

    // The limit is never cut short: a coarse timer would fire up to 5 % early, at a point that
    // depends on the clock, so several requests in a row are checked. Only the lower bound is
    // asserted; a busy machine may make any expiry late.
    void answerStartLimitIsNeverEarly()
    {
        constexpr int limitMs = 300;
        // A second service with its own limit, using the fixture's server and the identity
        // registered in init().
        TestableApi api(_server->baseUrl(), std::chrono::milliseconds(limitMs));
        ScriptedAnswer never = ScriptedAnswer::json(200, "{}");
        // The server takes the request but holds back the answer, so expiry of the limit is what
        // ends each round. The one scripted answer has to serve all eight requests.
        never.held = true;
        _server->script({never});
        for (int i = 0; i < 8; ++i) {
            QElapsedTimer clock;
            clock.start();
            const auto out = runTask(
                api._send(QStringLiteral("GET"), QStringLiteral("/slow"), std::nullopt, std::nullopt));
            const qint64 elapsedNs = clock.nsecsElapsed();
            QVERIFY(out.finished);
            QCOMPARE(describe(out.error).kind, QStringLiteral("NetworkException"));
            // Compared in nanoseconds, so no rounding hides an early expiry: 300 ms is 300,000,000
            // ns, and a timer firing 5 % early would stop near 285,000,000.
            QVERIFY2(
                elapsedNs >= qint64(limitMs) * 1000000,
                qPrintable(QStringLiteral("request %1 gave up after %2 ms").arg(i).arg(elapsedNs / 1e6)));
        }
        QCOMPARE(_server->requests().size(), 8);
    }

    // The 60-second limit keeps a time-out from being what ends the request, leaving destruction
    // of the service as the cause of the failure.
    void requestUnderWayEndsWhenTheServiceGoes()
    {
        // A caller still waiting when the service is destroyed hears a failure instead of
        // waiting for good.
        auto *api = new TestableApi(_server->baseUrl(), std::chrono::seconds(60));
        ScriptedAnswer never = ScriptedAnswer::json(200, "{}");
        never.held = true;
        _server->script({never});
        // Declared before the runner, and so destroyed after it, because the task writes its
        // outcome through this address.
        TaskOutcome<QJsonObject> out;
        const QCoro::Task<> runner = detail::captureTask(
            api->_send(QStringLiteral("GET"), QStringLiteral("/held"), std::nullopt, std::nullopt), &out);
        // Spins the event loop until the server has seen the request; deleting the service earlier
        // would not test a request under way.
        QTRY_COMPARE(_server->requests().size(), 1);
        QVERIFY(!out.finished);
        delete api;
        // No event loop runs between the delete and this check, so the waiting caller must be
        // resumed with the failure before the destructor returns.
        QVERIFY(out.finished);
        QCOMPARE(describe(out.error).kind, QStringLiteral("NetworkException"));
    }

    // Separates being signed out from being unable to ask: no user or an empty token means signing
    // in again, while a failed token refresh is reported as a network problem.
    void tokenMissing_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("tokenErrorCode");
        QTest::addColumn<QString>("kind");
        QTest::newRow("no user") << false << ""
                                 << "AuthException";
        QTest::newRow("empty token") << true << "empty"
                                     << "AuthException";
        QTest::newRow("refresh failed") << true << "network-request-failed"
                                        << "NetworkException";
    }

    void tokenMissing()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, tokenErrorCode);
        QFETCH(QString, kind);
        _identity->signedIn = signedIn;
        // "empty" is a marker of this test, not an error code. Any other non-blank string becomes
        // the code of an IdentityError.
        if (tokenErrorCode == QLatin1String("empty"))
            _identity->token.clear();
        else if (!tokenErrorCode.isEmpty())
            _identity->tokenError = IdentityError{tokenErrorCode, {}};
        const auto get = runTask(request(QStringLiteral("GET"), QStringLiteral("/x")));
        QCOMPARE(describe(get.error).kind, kind);
        const auto multipart =
            runTask(_api->_multipart(QStringLiteral("POST"), QStringLiteral("/posts"), {}));
        QCOMPARE(describe(multipart.error).kind, kind);
        // Without a token nothing may go out, neither as a plain request nor as a multipart one.
        QCOMPARE(_server->requests().size(), 0);
        // Two requests ask for the token once each. With no user signed in it isn't asked for at
        // all.
        QCOMPARE(_identity->tokenCalls, signedIn ? 2 : 0);
    }

    // Sends two text fields, one single file and a list of two files, then takes the recorded body
    // apart by hand to check the names, order, types and bytes of the five resulting parts.
    void multipartParts()
    {
        QTemporaryDir dir;
        const auto write = [&dir](const QString &name, const QByteArray &content) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        };
        // The length is given because the data contains a zero byte, where a plain C string would
        // end: one byte, "PNG", CR LF, 00 and 01 make 8.
        write(QStringLiteral("icon.png"), QByteArray("\x89PNG\r\n\x00\x01", 8));
        write(QStringLiteral("b.jpg"), "second");
        write(QStringLiteral("a.jpg"), "first");
        _server->script({ScriptedAnswer::json(201, R"({"id":"p1"})")});

        // b.jpg is listed before a.jpg so that parts 3 and 4 prove the files go out in the
        // caller's order, not sorted by name.
        const auto out = runTask(_api->_multipart(
            QStringLiteral("PATCH"), QStringLiteral("/guilds/g1"),
            {{QStringLiteral("name"), QStringLiteral("ゼロ団")},
             {QStringLiteral("tag"), QStringLiteral("Z")}},
            {{QStringLiteral("icon"), dir.filePath(QStringLiteral("icon.png"))}},
            {{QStringLiteral("images"),
              {dir.filePath(QStringLiteral("b.jpg")), dir.filePath(QStringLiteral("a.jpg"))}}}));
        QVERIFY(!out.error);
        QCOMPARE(out.value->value(QStringLiteral("id")).toString(), QStringLiteral("p1"));
        QCOMPARE(_server->requests().size(), 1);
        const ScriptedRequest &req = _server->requests().first();
        QCOMPARE(req.method, QByteArray("PATCH"));
        QCOMPARE(req.target, QByteArray("/guilds/g1"));
        QCOMPARE(req.header("Authorization"), QByteArray("Bearer ") + _identity->token.toUtf8());
        QCOMPARE(req.header("User-Agent"), QByteArray("ZLRApp"));
        const QByteArray contentType = req.header("Content-Type");
        QVERIFY2(contentType.startsWith("multipart/form-data; boundary="), contentType.constData());
        QByteArray boundary = contentType.mid(contentType.indexOf('=') + 1);
        // The boundary parameter may be quoted in the header, but the delimiters in the body use
        // it bare, so the quotes are cut off.
        if (boundary.startsWith('"'))
            boundary = boundary.mid(1, boundary.size() - 2);

        struct Part
        {
            QByteArray disposition, type, body;
        };
        QList<Part> parts;
        const QByteArray delimiter = "--" + boundary;
        qsizetype pos = req.body.indexOf(delimiter);
        // Each round starts at a delimiter. Two dashes right after it mark the end of the body;
        // otherwise the part runs from behind the delimiter's CR LF up to the CR LF before the
        // next delimiter, and those line breaks are not content. Moving to next + 2 lands on that
        // next delimiter.
        while (pos >= 0) {
            const qsizetype start = pos + delimiter.size();
            if (req.body.mid(start, 2) == "--")
                break;
            const qsizetype next = req.body.indexOf("\r\n" + delimiter, start);
            QVERIFY(next > 0);
            const QByteArray raw = req.body.mid(start + 2, next - start - 2);
            // The first blank line separates headers from content. Later ones belong to the
            // content, so only the first is searched for, and its 4 bytes are skipped when the
            // body is taken.
            const qsizetype split = raw.indexOf("\r\n\r\n");
            Part p;
            for (const QByteArray &h : raw.left(split).split('\n')) {
                const QByteArray line = h.trimmed();
                // The name is matched in lower case because header names ignore case. The value
                // begins after "content-disposition:", 20 characters, or "content-type:", 13.
                if (line.toLower().startsWith("content-disposition:"))
                    p.disposition = line.mid(20).trimmed();
                else if (line.toLower().startsWith("content-type:"))
                    p.type = line.mid(13).trimmed();
            }
            p.body = raw.mid(split + 4);
            parts << p;
            pos = next + 2;
        }
        QCOMPARE(parts.size(), 5);
        QCOMPARE(parts[0].disposition, QByteArray("form-data; name=\"name\""));
        QCOMPARE(parts[0].body, QStringLiteral("ゼロ団").toUtf8());
        QCOMPARE(parts[1].disposition, QByteArray("form-data; name=\"tag\""));
        QCOMPARE(parts[2].disposition, QByteArray("form-data; name=\"icon\"; filename=\"icon.png\""));
        // The type is the same general one for the .png here and the .jpg files below, so it isn't
        // derived from the file name.
        QCOMPARE(parts[2].type, QByteArray("application/octet-stream"));
        QCOMPARE(parts[2].body, QByteArray("\x89PNG\r\n\x00\x01", 8));
        // A key of the file list goes out as "images[]", repeated for each file, while the single
        // file above keeps its plain name "icon".
        QCOMPARE(parts[3].disposition, QByteArray("form-data; name=\"images[]\"; filename=\"b.jpg\""));
        QCOMPARE(parts[3].body, QByteArray("second"));
        QCOMPARE(parts[4].disposition, QByteArray("form-data; name=\"images[]\"; filename=\"a.jpg\""));
        QCOMPARE(parts[4].type, QByteArray("application/octet-stream"));
        QCOMPARE(parts[4].body, QByteArray("first"));
    }

    // The wait for the answer starts once the body is out: an upload that takes longer than
    // the answer's limit (400 ms here; a few megabytes through loopback take seconds) succeeds,
    // streamed from the file as it was.
    void longUploadIsNotCutOff()
    {
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("large.jpg")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QByteArray content(6 * 1000 * 1000, Qt::Uninitialized);
        // Fills the file with a varying pattern instead of one repeated byte, so a lost or
        // misplaced stretch shows in the comparison. For example, i = 1 gives 7919 >> 3 = 989,
        // whose low byte is 221.
        for (qsizetype i = 0; i < content.size(); ++i)
            content[i] = char((i * 7919) >> 3);
        f.write(content);
        // Closing flushes the buffered data, so the whole file is on disk before the service opens
        // it by name.
        f.close();
        _server->script({ScriptedAnswer::json(201, "{}")});
        QElapsedTimer clock;
        clock.start();
        // The final 60000 goes to runTask, not to the service, whose own limit stays at 400 ms.
        const auto out = runTask(_api->_multipart(QStringLiteral("POST"), QStringLiteral("/posts"), {}, {},
                                                  {{QStringLiteral("images"), {f.fileName()}}}),
                                 60000);
        QVERIFY2(!out.error,
                 qPrintable(describe(out.error).kind + QLatin1Char(' ') + describe(out.error).message));
        QCOMPARE(_server->requests().size(), 1);
        // Searches for the content instead of comparing the whole body, which also holds the
        // boundaries and part headers.
        QVERIFY(_server->requests().first().body.contains(content));
        qInfo("upload of %lld bytes took %lld ms", qlonglong(content.size()), qlonglong(clock.elapsed()));
    }

    void multipartFailures_data()
    {
        QTest::addColumn<bool>("missingFile");
        QTest::addColumn<int>("answer"); // 0 = reset, else a status with an error body
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("requests");
        // A file that can't be opened is reported as a network failure before anything reaches the
        // server, hence zero requests.
        QTest::newRow("unreadable file") << true << 200 << "NetworkException" << 0;
        QTest::newRow("reset is not resent") << false << 0 << "NetworkException" << 1;
        QTest::newRow("error answer") << false << 400 << "ApiException" << 1;
    }

    void multipartFailures()
    {
        QFETCH(bool, missingFile);
        QFETCH(int, answer);
        QFETCH(QString, kind);
        QFETCH(int, requests);
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("ok.png")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        // The second answer is bait: if the upload were sent again after a reset, it would succeed
        // and the count would be 2.
        _server->script({answer == 0 ? ScriptedAnswer::reset()
                                     : ScriptedAnswer::json(answer, R"({"error":"validation"})"),
                         ScriptedAnswer::json(200, "{}")});
        const QString file = missingFile ? dir.filePath(QStringLiteral("gone.png")) : f.fileName();
        const auto out = runTask(_api->_multipart(QStringLiteral("POST"), QStringLiteral("/posts"),
                                                  {{QStringLiteral("body"), QStringLiteral("hi")}}, {},
                                                  {{QStringLiteral("images"), {file}}}));
        QCOMPARE(describe(out.error).kind, kind);
        QCOMPARE(_server->requests().size(), requests);
        // The multipart failure line is expected only for these rows; the row with an error answer
        // got a proper reply and ends as an ApiException.
        if (kind == QLatin1String("NetworkException")) {
            const QStringList lines = logLines();
            QVERIFY2(std::any_of(lines.begin(), lines.end(),
                                 [](const QString &l) {
                                     return l.startsWith(
                                         QStringLiteral("[ApiService] POST /posts multipart失敗: "));
                                 }),
                     qPrintable(lines.join(QLatin1Char('\n'))));
        }
    }

    // Requests made one after another must share a single connection, so the server counts five
    // requests but one connect. Like headersAndBody(), it uses the server's default answer.
    void connectionIsKept()
    {
        for (int i = 0; i < 5; ++i) {
            const auto out = runTask(request(QStringLiteral("GET"), QStringLiteral("/ping")));
            QVERIFY(!out.error);
        }
        QCOMPARE(_server->requests().size(), 5);
        QCOMPARE(_server->connections(), 1);
    }

    // The text form is the class name, a colon and the user's message. The "network" row shows
    // that the cause passed in stays out of it, and the identity rows that a known code has its
    // own text while others get the general one.
    void textForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("api") << ApiException(QStringLiteral("x"), QStringLiteral("m")).toString()
                             << "ApiException: m";
        QTest::newRow("network") << NetworkException(QStringLiteral("cause")).toString()
                                 << "NetworkException: " + kNetwork;
        QTest::newRow("auth") << AuthException().toString()
                              << QStringLiteral("AuthException: 再ログインが必要です");
        QTest::newRow("banned") << BannedException().toString()
                                << QStringLiteral("BannedException: アカウントが利用停止されています");
        QTest::newRow("identity known")
            << FirebaseAuthUserException(QStringLiteral("wrong-password")).toString()
            << QStringLiteral("FirebaseAuthUserException: メールアドレスまたはパスワードが正しくありません");
        QTest::newRow("identity unknown")
            << FirebaseAuthUserException(QStringLiteral("quota-exceeded")).toString()
            << QStringLiteral("FirebaseAuthUserException: エラーが発生しました");
    }

    void textForm()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }
};

// Provides a main() with a QCoreApplication, enough for the event loop that networking needs and
// without a display. The .moc include below is required because the Q_OBJECT class is defined in a
// .cpp file.
QTEST_GUILESS_MAIN(TestApiService)
#include "tst_api_service.moc"

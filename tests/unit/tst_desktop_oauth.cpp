#include "oauth/FakeBrowser.h"
#include "oauth/FakeOAuthServer.h"

#include "TestSupport.h"
#include "constants.h"
#include "platform/Platform.h"
#include "services/ApiExceptions.h"
#include "services/oauth/DesktopOAuthFlow.h"
#include "services/oauth/LoopbackReceiver.h"
#include "services/oauth/OAuthSignIns.h"

#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>

using namespace std::chrono_literals;

namespace {

// Given both to the flow and to the fake server, which compares them. verifyNothingSensitiveIn()
// searches the log for the same text, so it should be a string that can't turn up there by chance.
const QString clientSecret = QStringLiteral("test-secret-5c9d0e");

// How a sign-in ended. There are three ends: tokens set; an error; or neither, which is how a
// refusal, a passed time limit or a sign-out shows. Read the other fields only once finished is
// true.
struct Outcome
{
    std::optional<OAuthTokens> tokens;
    std::exception_ptr error;
    bool finished = false;

    // The type of a stored exception can only be found by throwing it again. Classes derived from
    // E count as well; no error or another type gives false.
    template<class E> bool failedWith() const
    {
        if (!error)
            return false;
        try {
            std::rethrow_exception(error);
        } catch (const E &) {
            return true;
        } catch (...) {
            return false;
        }
    }
};

// Takes the task by value so that it lives in this coroutine's frame while it is awaited. The
// Outcome is only pointed to and has to outlive the run.
QCoro::Task<> capture(QCoro::Task<std::optional<OAuthTokens>> task, Outcome *out)
{
    try {
        out->tokens = co_await std::move(task);
    } catch (...) {
        // Keeps the exception for the test to inspect; it would otherwise stay in a task that no
        // test awaits.
        out->error = std::current_exception();
    }
    // Set last, because the waiting loops read tokens and error as soon as they see it.
    out->finished = true;
}

// Port 0 lets the system choose. The probe closes when it goes out of scope, so the flow can then
// bind the number; 0 as a result means that no port was to be had.
quint16 freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// Tries to bind the port and gives it up again on return, so the check itself leaves nothing
// behind.
bool portIsFree(quint16 port)
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, port);
}

// Sends raw bytes in pieces to 127.0.0.1:port and returns what comes back until the close.
QByteArray rawExchange(quint16 port, const QList<QByteArray> &chunks)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // This text doesn't begin with "HTTP/1.1", so the callers' checks of the status line fail on
    // it.
    if (!socket.waitForConnected(5000))
        return "connect failed";
    for (const QByteArray &chunk : chunks) {
        socket.write(chunk);
        // Without a flush the pieces could gather in the socket's buffer and leave as one.
        socket.flush();
        QTest::qWait(20); // lets the listener see each piece on its own
    }
    QByteArray answer;
    (void)QTest::qWaitFor(
        [&] {
            // Reads on each poll and stops when the other side closes the connection, which marks
            // the end of the answer. Waiting this way runs the event loop, and the receiver in the
            // same thread needs that to answer.
            answer += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        5000);
    // Fetches what is still buffered. If the connection hasn't closed after 5 seconds, the part
    // received so far is returned.
    answer += socket.readAll();
    return answer;
}

} // namespace

// Holds what each test shares: the fakes, the port of the redirect and a record of the calls to
// the token store. init() renews all of it, so no test sees what another left behind.
class TestDesktopOAuth : public QObject
{
    Q_OBJECT

private:
    FakeOAuthServer *_server = nullptr;
    FakeBrowser *_browser = nullptr;
    PlatformRegistry *_registry = nullptr;
    quint16 _port = 0;
    // The texts the flow asked to have stored, in order. It must stay empty when a sign-in fails
    // or is stopped.
    QStringList _stored;
    // Counts the calls to remove, which tell a sign-out from a mere destruction of the flow.
    int _removed = 0;

    // Needs init() to have run. Tests change the returned copy before they build a flow from it.
    DesktopOAuthFlow::Settings settings()
    {
        DesktopOAuthFlow::Settings s;
        s.authorizationUrl = _server->authorizeUrl();
        s.tokenUrl = _server->tokenUrl();
        s.clientId = QStringLiteral("test-client.apps");
        s.clientSecret = clientSecret;
        s.scopes = {QStringLiteral("openid"), QStringLiteral("email")};
        s.port = _port;
        // Longer than the 15 seconds runFlow() waits by default. A flow that hangs therefore shows
        // up as not finished, and not as an empty result at its own time limit.
        s.timeLimit = 20s;
        s.tokenRequestTimeout = 5s;
        s.tokenStore.store = [this](const QString &text) { _stored << text; };
        // No token is stored by default, so signIn() would have to go to the browser as well.
        s.tokenStore.load = [] { return std::optional<QString>(); };
        s.tokenStore.remove = [this] { ++_removed; };
        return s;
    }

    // Starts a sign-in and keeps the event loop going until it ends. When the time runs out
    // finished is still false, which is why callers check it before the result.
    Outcome runFlow(DesktopOAuthFlow &flow, int timeoutMs = 15000)
    {
        Outcome out;
        auto runner = capture(flow.signInOnline(), &out);
        (void)QTest::qWaitFor([&out] { return out.finished; }, timeoutMs);
        return out;
    }

    // Nothing a log reader could use to act as the user.
    void verifyNothingSensitiveIn(const TestSupport::LogCapture &log)
    {
        // The flow makes up the verifier and the state itself, so they are read back from what the
        // server received.
        const QString verifier =
            _server->tokenForm.queryItemValue(QStringLiteral("code_verifier"), QUrl::FullyDecoded);
        const QString state =
            _server->authorizeQuery.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
        QStringList secrets = {FakeOAuthServer::accessToken, FakeOAuthServer::idToken, clientSecret};
        // These are empty when the flow stopped before sending them. Every string contains the
        // empty string, so it would make each log line look like a leak.
        for (const QString &s : {verifier, state, _server->issuedCode})
            if (!s.isEmpty())
                secrets << s;
        for (const QString &line : log.lines())
            for (const QString &secret : secrets)
                QVERIFY2(!line.contains(secret),
                         qPrintable(QStringLiteral("log line leaks a secret: ") + line));
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and each of its data rows. The server comes
    // first because settings() asks it for its addresses.
    void init()
    {
        _server = new FakeOAuthServer;
        QVERIFY(_server->listen());
        _server->expectedSecret = clientSecret;
        _browser = new FakeBrowser;
        _registry = new PlatformRegistry;
        QVERIFY(_registry->add(QStringLiteral("url_launcher"), _browser));
        Platform::setRegistry(_registry);
        _port = freePort();
        QVERIFY(_port != 0);
        _stored.clear();
        _removed = 0;
    }

    void cleanup()
    {
        // Platform must let go of the registry before it is deleted, and the registry goes before
        // the browser it points to.
        Platform::setRegistry(nullptr);
        delete _registry;
        delete _browser;
        delete _server;
    }

    void signsInThroughTheBrowser_data()
    {
        QTest::addColumn<bool>("withSecret");
        QTest::addColumn<bool>("handOnCode");
        QTest::newRow("desktop client with secret") << true << false;
        QTest::newRow("public client, code handed on") << false << true;
    }

    void signsInThroughTheBrowser()
    {
        QFETCH(bool, withSecret);
        QFETCH(bool, handOnCode);
        TestSupport::LogCapture log;
        auto s = settings();
        // A public client has no secret. The server's expectation is cleared along with it, or the
        // exchange would be refused.
        if (!withSecret) {
            s.clientSecret.clear();
            _server->expectedSecret.clear();
        }
        s.returnAuthorizationCode = handOnCode;
        // response_mode has to reach the server, but the caller's state must not replace or join
        // the flow's own; the checks on state below depend on this attempt.
        s.extraParameters = {{QStringLiteral("response_mode"), QStringLiteral("form_post")},
                             {QStringLiteral("state"), QStringLiteral("chosen-by-caller")}};
        DesktopOAuthFlow flow(s);

        const Outcome out = runFlow(flow);
        QVERIFY(out.finished);
        QVERIFY(!out.error);
        QVERIFY(out.tokens);
        QCOMPARE(out.tokens->accessToken, FakeOAuthServer::accessToken);
        QCOMPARE(out.tokens->idToken, FakeOAuthServer::idToken);
        // The code is handed on only when the settings ask for it; otherwise the field stays
        // empty.
        QCOMPARE(out.tokens->authorizationCode, handOnCode ? _server->issuedCode : QString());
        QCOMPARE(_server->tokenFailure, QString()); // code, client, redirect and S256 verifier all matched

        // The authorisation address.
        QCOMPARE(_browser->opened.size(), 1);
        const QUrlQuery q = _server->authorizeQuery;
        QCOMPARE(q.queryItemValue(QStringLiteral("response_type")), QStringLiteral("code"));
        QCOMPARE(q.queryItemValue(QStringLiteral("client_id")), QStringLiteral("test-client.apps"));
        QCOMPARE(q.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded),
                 QStringLiteral("http://127.0.0.1:%1/").arg(_port));
        QCOMPARE(q.queryItemValue(QStringLiteral("scope"), QUrl::FullyDecoded),
                 QStringLiteral("openid email"));
        QCOMPARE(q.queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("S256"));
        // A SHA-256 hash has 32 bytes, and 256 bits at 6 bits a character make 43 characters of
        // base64url without padding.
        QCOMPARE(q.queryItemValue(QStringLiteral("code_challenge")).size(), 43);
        // Exactly one state, and in the next line a long one: "chosen-by-caller" has 16
        // characters, so it couldn't pass as the flow's own.
        QCOMPARE(q.allQueryItemValues(QStringLiteral("state")).size(), 1);
        QVERIFY(q.queryItemValue(QStringLiteral("state")).size() >= 43);
        QCOMPARE(q.queryItemValue(QStringLiteral("response_mode")), QStringLiteral("form_post"));

        // The token request.
        QCOMPARE(_server->tokenForm.hasQueryItem(QStringLiteral("client_secret")), withSecret);
        QCOMPARE(_server->tokenForm.queryItemValue(QStringLiteral("grant_type")),
                 QStringLiteral("authorization_code"));

        // The page the browser is left on says it worked and carries nothing secret.
        BrowserPage *page = _browser->lastPage();
        QVERIFY(page);
        // The page may finish loading after the flow has ended, so this waits and doesn't check
        // just once.
        QTRY_VERIFY(page->done);
        QCOMPARE(page->status, 200);
        const QString html = QString::fromUtf8(page->body);
        QVERIFY(html.contains(QStringLiteral("ログインが完了しました。アプリに戻ってください。")));
        for (const QString &secret : {FakeOAuthServer::accessToken, FakeOAuthServer::idToken,
                                      _server->issuedCode, q.queryItemValue(QStringLiteral("state"))})
            QVERIFY(!html.contains(secret));

        // The flow has closed its listener by the time it reports its result, so another sign-in
        // can use the port at once.
        QVERIFY(portIsFree(_port));
        QVERIFY(!flow.isRunning());
        QCOMPARE(_stored.size(), 1);
        QVERIFY(_stored.first().contains(FakeOAuthServer::accessToken));
        verifyNothingSensitiveIn(log);
    }

    // Runs the same flow object twice, so values made once per object and then reused would be
    // caught.
    void eachFlowHasItsOwnStateAndVerifier()
    {
        DesktopOAuthFlow flow(settings());
        QVERIFY(runFlow(flow).tokens);
        // A copy, because the second run overwrites the query kept by the server.
        const QUrlQuery first = _server->authorizeQuery;
        QVERIFY(runFlow(flow).tokens);
        QVERIFY(first.queryItemValue(QStringLiteral("state"))
                != _server->authorizeQuery.queryItemValue(QStringLiteral("state")));
        QVERIFY(first.queryItemValue(QStringLiteral("code_challenge"))
                != _server->authorizeQuery.queryItemValue(QStringLiteral("code_challenge")));
    }

    void refusesRedirectsWithTheWrongState()
    {
        TestSupport::LogCapture log;
        _browser->behaviour = [](const QUrl &) {}; // the test drives the browser itself
        DesktopOAuthFlow flow(settings());
        Outcome out;
        auto runner = capture(flow.signInOnline(), &out);
        // The flow listens before it opens the browser, so from here on the port accepts requests.
        QTRY_COMPARE(_browser->opened.size(), 1);

        // Three stray redirects: a code with a wrong state, a code without one and an error with a
        // wrong state. The last matters as much as the others, since an error would otherwise end
        // the sign-in.
        const QString loopback = QStringLiteral("http://127.0.0.1:%1/").arg(_port);
        for (const QString &query :
             {QStringLiteral("?code=forged&state=wrong"), QStringLiteral("?code=forged"),
              QStringLiteral("?error=access_denied&state=wrong")}) {
            BrowserPage *page = _browser->visit(QUrl(loopback + query));
            QTRY_VERIFY(page->done);
            QCOMPARE(page->status, 400);
            QVERIFY(QString::fromUtf8(page->body).contains(QStringLiteral("受け付けられません")));
        }
        // Refused requests leave the flow waiting, so a stray request can't end a sign-in that is
        // under way.
        QVERIFY(!out.finished);
        QVERIFY(flow.isRunning());
        QVERIFY(log.contains(QStringLiteral("[DesktopOAuth] stateが一致しないリクエストを拒否しました")));

        // Opens the real address now. The flow has to complete with the server's own code and not
        // with the forged one.
        _browser->visit(_browser->opened.first());
        QTRY_VERIFY(out.finished);
        QVERIFY(out.tokens);
        QCOMPARE(_server->tokenForm.queryItemValue(QStringLiteral("code")), _server->issuedCode);
        QVERIFY(portIsFree(_port));
    }

    void endsOnTheUsersRefusal_data()
    {
        // The enum travels as an int and is cast back in the test. A refusal by the user is an
        // ordinary end without tokens, while an error from the server is raised as AuthException.
        QTest::addColumn<int>("decision");
        QTest::addColumn<bool>("authError");
        QTest::addColumn<QString>("pageText");
        QTest::newRow("user refused") << int(FakeOAuthServer::Decision::Deny) << false
                                      << QStringLiteral("ログインがキャンセルされました");
        QTest::newRow("server error") << int(FakeOAuthServer::Decision::ServerError) << true
                                      << QStringLiteral("ログインできませんでした");
    }

    void endsOnTheUsersRefusal()
    {
        QFETCH(int, decision);
        QFETCH(bool, authError);
        QFETCH(QString, pageText);
        _server->decision = FakeOAuthServer::Decision(decision);
        DesktopOAuthFlow flow(settings());
        const Outcome out = runFlow(flow);
        QVERIFY(out.finished);
        if (authError) {
            QVERIFY(out.failedWith<AuthException>());
        } else {
            QVERIFY(!out.error);
            QVERIFY(!out.tokens);
        }
        // Without a code there is nothing to exchange, so the token endpoint must not be called.
        QCOMPARE(_server->tokenRequests, 0);
        QTRY_VERIFY(_browser->lastPage()->done);
        QVERIFY(QString::fromUtf8(_browser->lastPage()->body).contains(pageText));
        QVERIFY(portIsFree(_port));
    }

    void givesUpAtTheTimeLimit_data()
    {
        // The rows differ in what the flow is waiting for when its time runs out: a connection,
        // the rest of a request, or the answer to the token request.
        QTest::addColumn<QString>("how");
        QTest::newRow("browser never comes back") << QStringLiteral("silent");
        QTest::newRow("request never completed") << QStringLiteral("partial");
        QTest::newRow("token endpoint hangs") << QStringLiteral("token");
    }

    void givesUpAtTheTimeLimit()
    {
        QFETCH(QString, how);
        // Declared before the flow so that the half-sent request stays open for as long as the
        // flow runs.
        QTcpSocket partial;
        if (how == QLatin1String("silent")) {
            _browser->behaviour = [](const QUrl &) {};
        } else if (how == QLatin1String("partial")) {
            _browser->behaviour = [this, &partial](const QUrl &) {
                partial.connectToHost(QHostAddress::LocalHost, _port);
                // Written before the connection stands; the socket buffers it until then. The
                // request line never ends, so the receiver can't answer it.
                partial.write("GET /?code=abc&state=");
            };
        } else {
            _server->tokenMode = FakeOAuthServer::TokenMode::Hang;
        }
        auto s = settings();
        s.timeLimit = 1000ms;
        // Far beyond the 15 seconds runFlow() waits, so in the row with the hanging token endpoint
        // only the overall limit of one second can end the flow in time.
        s.tokenRequestTimeout = 60s;
        DesktopOAuthFlow flow(s);
        const Outcome out = runFlow(flow);
        QVERIFY(out.finished);
        // Reaching the overall limit is reported like a refusal, with no tokens and no error. A
        // token request that times out by itself is a NetworkException instead, as
        // reportsTokenEndpointFailures() shows.
        QVERIFY(!out.error);
        QVERIFY(!out.tokens);
        QVERIFY(portIsFree(_port));
        QVERIFY(!flow.isRunning());
        QVERIFY(_stored.isEmpty());
    }

    void failsBeforeTheBrowserWhenItCannotListenOrLaunch_data()
    {
        // Three ways to fail at the start: the port is held by another socket, the launcher says
        // no, or no launcher is registered at all.
        QTest::addColumn<QString>("what");
        QTest::newRow("port taken") << QStringLiteral("port");
        QTest::newRow("launcher refuses") << QStringLiteral("refuse");
        QTest::newRow("no launcher") << QStringLiteral("none");
    }

    void failsBeforeTheBrowserWhenItCannotListenOrLaunch()
    {
        QFETCH(QString, what);
        TestSupport::LogCapture log;
        // Holds the port for the whole run in the first row, so the flow's own attempt to listen
        // fails.
        QTcpServer squatter;
        if (what == QLatin1String("port"))
            QVERIFY(squatter.listen(QHostAddress::LocalHost, _port));
        else if (what == QLatin1String("refuse"))
            _browser->refuse = true;
        else
            Platform::setRegistry(nullptr);
        DesktopOAuthFlow flow(settings());
        const Outcome out = runFlow(flow);
        QVERIFY(out.finished);
        QVERIFY(out.failedWith<NetworkException>());
        QVERIFY(!flow.isRunning());
        if (what == QLatin1String("port")) {
            // Listening comes first. If the port can't be had the browser must not open, as its
            // redirect would arrive at somebody else's socket.
            QVERIFY(_browser->opened.isEmpty());
            QVERIFY(log.contains(QStringLiteral("[DesktopOAuth] ポート%1で待ち受けできません").arg(_port)));
            // Frees the port, so that the check below is about the flow and not about this socket.
            squatter.close();
        }
        QVERIFY(portIsFree(_port));
    }

    void reportsTokenEndpointFailures_data()
    {
        QTest::addColumn<int>("mode");
        // Empty means the fake server's own address; "closed" is a marker that the test replaces
        // with a port on which nothing listens.
        QTest::addColumn<QString>("tokenUrl");
        QTest::addColumn<QString>("secret");
        // "auth" stands for AuthException, "network" for NetworkException, and "no id" for a
        // success whose ID token is empty.
        QTest::addColumn<QString>("expected");
        using M = FakeOAuthServer::TokenMode;
        QTest::newRow("400 invalid_grant")
            << int(M::Status400) << QString() << clientSecret << QStringLiteral("auth");
        QTest::newRow("wrong client secret")
            << int(M::Check) << QString() << QStringLiteral("other") << QStringLiteral("auth");
        QTest::newRow("500") << int(M::Status500) << QString() << clientSecret << QStringLiteral("network");
        QTest::newRow("not JSON") << int(M::NotJson) << QString() << clientSecret
                                  << QStringLiteral("network");
        QTest::newRow("id_token not text")
            << int(M::IdTokenNotText) << QString() << clientSecret << QStringLiteral("network");
        // The server never answers, so the 500 ms limit of the token request acts long before the
        // 20 seconds of the whole flow.
        QTest::newRow("no answer in time")
            << int(M::Hang) << QString() << clientSecret << QStringLiteral("network");
        QTest::newRow("unreachable") << int(M::Check) << QStringLiteral("closed") << clientSecret
                                     << QStringLiteral("network");
        // A missing ID token is accepted and left empty, while one that is present but not text,
        // as in the row further up, is an error.
        QTest::newRow("missing id_token")
            << int(M::NoIdToken) << QString() << clientSecret << QStringLiteral("no id");
    }

    void reportsTokenEndpointFailures()
    {
        QFETCH(int, mode);
        QFETCH(QString, tokenUrl);
        QFETCH(QString, secret);
        QFETCH(QString, expected);
        TestSupport::LogCapture log;
        _server->tokenMode = FakeOAuthServer::TokenMode(mode);
        auto s = settings();
        s.clientSecret = secret;
        s.tokenRequestTimeout = 500ms;
        if (tokenUrl == QLatin1String("closed"))
            s.tokenUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/token").arg(freePort()));
        DesktopOAuthFlow flow(s);
        const Outcome out = runFlow(flow);
        QVERIFY(out.finished);
        if (expected == QLatin1String("auth")) {
            QVERIFY(out.failedWith<AuthException>());
        } else if (expected == QLatin1String("network")) {
            QVERIFY(out.failedWith<NetworkException>());
        } else {
            QVERIFY(!out.error);
            QVERIFY(out.tokens);
            QCOMPARE(out.tokens->accessToken, FakeOAuthServer::accessToken);
            QVERIFY(out.tokens->idToken.isEmpty());
        }
        // A failed exchange must leave the store untouched. The row without an ID token is left
        // out because it ends as a success.
        if (expected != QLatin1String("no id"))
            QVERIFY(_stored.isEmpty());
        QVERIFY(portIsFree(_port));
        QVERIFY(!flow.isRunning());
        verifyNothingSensitiveIn(log);
    }

    // The flow allows one run at a time. The second call fails without opening the browser again,
    // and the first goes on undisturbed and can still be completed.
    void refusesASecondSignInWhileOneRuns()
    {
        _browser->behaviour = [](const QUrl &) {};
        DesktopOAuthFlow flow(settings());
        Outcome first;
        auto firstRunner = capture(flow.signInOnline(), &first);
        QTRY_COMPARE(_browser->opened.size(), 1);
        const Outcome second = runFlow(flow);
        QVERIFY(second.failedWith<NetworkException>());
        QCOMPARE(_browser->opened.size(), 1);
        QVERIFY(!first.finished);

        _browser->visit(_browser->opened.first());
        QTRY_VERIFY(first.finished);
        QVERIFY(first.tokens);
    }

    void stopsOnSignOutOrDestruction_data()
    {
        // Two ways to stop, each at two moments: while the browser is open and while the code is
        // being exchanged.
        QTest::addColumn<bool>("destroy");
        QTest::addColumn<bool>("duringTokenRequest");
        QTest::newRow("sign out, browser open") << false << false;
        QTest::newRow("sign out, code being exchanged") << false << true;
        QTest::newRow("component destroyed, browser open") << true << false;
        QTest::newRow("component destroyed, code being exchanged") << true << true;
    }

    void stopsOnSignOutOrDestruction()
    {
        QFETCH(bool, destroy);
        QFETCH(bool, duringTokenRequest);
        if (duringTokenRequest)
            _server->tokenMode = FakeOAuthServer::TokenMode::Hang;
        else
            _browser->behaviour = [](const QUrl &) {};
        // Held by pointer so that the test can destroy the flow while its coroutine is still
        // suspended.
        auto flow = std::make_unique<DesktopOAuthFlow>(settings());
        Outcome out;
        auto runner = capture(flow->signInOnline(), &out);
        QTRY_COMPARE(_browser->opened.size(), 1);
        // Waits until the request has reached the server, so that the stop really falls into the
        // exchange.
        if (duringTokenRequest)
            QTRY_COMPARE(_server->tokenRequests, 1);
        if (destroy)
            flow.reset();
        else
            flow->signOut();
        // The awaiting coroutine has to be resumed even when the flow itself is gone, or its
        // caller would wait for ever.
        QTRY_VERIFY(out.finished);
        QVERIFY(!out.error);
        QVERIFY(!out.tokens);
        QVERIFY(portIsFree(_port));
        QVERIFY(_stored.isEmpty());
        // Signing out clears the stored token. Destroying the component, as on leaving it, must
        // keep the token.
        QCOMPARE(_removed, destroy ? 0 : 1);
        if (flow) {
            // Signed out, the component can run again.
            QVERIFY(!flow->isRunning());
            // Clears the empty handler and the hanging mode set above, so that this second run can
            // go through to its end.
            _browser->behaviour = nullptr;
            _server->tokenMode = FakeOAuthServer::TokenMode::Check;
            QVERIFY(runFlow(*flow).tokens);
        }
    }

    void signInOffersTheStoredTokenFirst()
    {
        auto s = settings();
        const QString storedText = QStringLiteral(R"({"access_token":"stored-at","id_token":"stored-id"})");
        bool haveStored = true;
        // Captures the flag by reference: the flow works with its own settings, yet the test can
        // still switch the stored token off later.
        s.tokenStore.load = [&haveStored, storedText] {
            return haveStored ? std::optional<QString>(storedText) : std::nullopt;
        };
        DesktopOAuthFlow flow(s);
        Outcome out;
        {
            auto runner = capture(flow.signIn(), &out);
            QTRY_VERIFY(out.finished);
        }
        QVERIFY(out.tokens);
        QCOMPARE(out.tokens->idToken, QStringLiteral("stored-id"));
        // A stored token is enough; the browser stays closed.
        QVERIFY(_browser->opened.isEmpty());

        // With nothing stored the same call falls back to the sign-in in the browser, and the
        // tokens come from the server.
        haveStored = false;
        Outcome online;
        auto runner = capture(flow.signIn(), &online);
        QTRY_VERIFY(online.finished);
        QVERIFY(online.tokens);
        QCOMPARE(online.tokens->idToken, FakeOAuthServer::idToken);
        QCOMPARE(_browser->opened.size(), 1);
    }

    void loopbackAnswersEachRequest_data()
    {
        // The request in the pieces in which it is sent. The rows without a code or an error are
        // those the receiver must turn down and survive.
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code"); // set when the request is the accepted redirect
        QTest::addColumn<QString>("error");

        const auto get = [](const QByteArray &target) {
            return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        };
        // The length is worked out from the body, so these rows can't fail because of a wrong
        // Content-Length.
        const auto post = [](const QByteArray &body, const QByteArray &type) {
            return "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " + type
                   + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        };
        using L = QList<QByteArray>;
        QTest::newRow("redirect") << L{get("/?code=c1&state=S-123")} << 200 << QStringLiteral("c1")
                                  << QString();
        // The cuts fall inside the method, a parameter name, a header name and before the final
        // blank line, so the receiver can't assume that one read holds a whole unit.
        QTest::newRow("split across reads")
            << L{"GE", "T /?code=c2&st", "ate=S-123 HTTP/1.1\r\nHo", "st: x\r\n", "\r\n"} << 200
            << QStringLiteral("c2") << QString();
        QTest::newRow("form post") << L{post("code=c3&state=S-123&user=%7B%7D",
                                             "application/x-www-form-urlencoded")}
                                   << 200 << QStringLiteral("c3") << QString();
        // The length of 19 is that of "code=c4&state=S-123". Only 6 of these bytes come with the
        // header, so the receiver has to wait for the other 13.
        QTest::newRow("form post body in pieces")
            << L{"POST / HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                 "19\r\n\r\ncode=c",
                 "4&state=S-123"}
            << 200 << QStringLiteral("c4") << QString();
        // Values are decoded as form data: %2F becomes a slash and the plus sign a space.
        QTest::newRow("encoded code")
            << L{get("/?code=a%2Fb+c&state=S-123")} << 200 << QStringLiteral("a/b c") << QString();
        QTest::newRow("user refused") << L{get("/?error=access_denied&state=S-123")} << 200 << QString()
                                      << QStringLiteral("access_denied");
        // The state is right, so this counts as the real redirect and ends the wait; the receiver
        // supplies the error text itself.
        QTest::newRow("neither code nor error")
            << L{get("/?state=S-123")} << 200 << QString() << QStringLiteral("invalid_response");

        // Answered and ignored: the listener keeps waiting.
        QTest::newRow("favicon") << L{get("/favicon.ico")} << 404 << QString() << QString();
        // The path is checked as well: a correct state doesn't help a request for another path.
        QTest::newRow("other path with state")
            << L{get("/callback?code=c&state=S-123")} << 404 << QString() << QString();
        QTest::newRow("wrong state") << L{get("/?code=c&state=S-124")} << 400 << QString() << QString();
        // Refused although both values are right, as a repeated parameter leaves open which one
        // counts.
        QTest::newRow("state twice") << L{get("/?code=c&state=S-123&state=S-123")} << 400 << QString()
                                     << QString();
        QTest::newRow("no state") << L{get("/?code=c")} << 400 << QString() << QString();
        // The length is given because the data contains zero bytes, at which a plain string
        // literal would be cut off.
        QTest::newRow("garbage") << L{QByteArray("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", 15)}
                                 << 400 << QString() << QString();
        QTest::newRow("no target") << L{"GET\r\n\r\n"} << 400 << QString() << QString();
        // The query alone would be accepted. One malformed header line is enough to refuse the
        // request.
        QTest::newRow("bad header line")
            << L{"GET /?code=c&state=S-123 HTTP/1.1\r\nnonsense\r\n\r\n"} << 400 << QString() << QString();
        QTest::newRow("bad length") << L{"POST / HTTP/1.1\r\nContent-Length: -4\r\n\r\n"} << 400 << QString()
                                    << QString();
        // The body holds the right values, but a POST is only read when its Content-Type says that
        // it is a form.
        QTest::newRow("post not a form") << L{post(R"({"code":"c","state":"S-123"})", "application/json")}
                                         << 400 << QString() << QString();
        // The state matches, but the bytes FF FE are not valid UTF-8, so the code can't be turned
        // into text.
        QTest::newRow("not UTF-8") << L{get("/?code=%FF%FE&state=S-123")} << 400 << QString() << QString();
        QTest::newRow("other method")
            << L{"PUT / HTTP/1.1\r\nContent-Length: 0\r\n\r\n"} << 405 << QString() << QString();
        QTest::newRow("chunked body")
            << L{"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"} << 501 << QString() << QString();
        // The header never ends, so the answer has to come from the size limit and not from a
        // finished request.
        QTest::newRow("oversized header")
            << L{"GET /?x=" + QByteArray(9000, 'a')} << 431 << QString() << QString();
        // The announced length is enough for the refusal; not a byte of the body is sent.
        QTest::newRow("oversized body")
            << L{"POST / HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                 "Content-Length: 100000\r\n\r\n"}
            << 413 << QString() << QString();
    }

    void loopbackAnswersEachRequest()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(QString, error);
        // The path and the state that the rows are written around.
        LoopbackReceiver receiver(QStringLiteral("/"), QStringLiteral("S-123"));
        // Attached before the first request, so that no signal is missed.
        QSignalSpy received(&receiver, &LoopbackReceiver::received);
        QString why;
        QVERIFY2(receiver.listen(_port, &why), qPrintable(why));

        const QByteArray answer = rawExchange(_port, chunks);
        // The space after the number makes the whole status code count, and the message shows only
        // the start of an unexpected answer.
        QVERIFY2(answer.startsWith("HTTP/1.1 " + QByteArray::number(status) + ' '),
                 answer.left(80).constData());
        QVERIFY(answer.contains("Content-Type: text/html; charset=utf-8"));

        const bool accepted = !code.isEmpty() || !error.isEmpty();
        if (accepted) {
            QCOMPARE(received.size(), 1);
            const auto redirect = received.first().first().value<LoopbackReceiver::Redirect>();
            QCOMPARE(redirect.code, code);
            QCOMPARE(redirect.error, error);
            // The receiver stops by itself after the first accepted redirect and doesn't wait for
            // its owner to close it.
            QVERIFY(!receiver.isListening());
            QVERIFY(portIsFree(_port));
            if (!code.isEmpty())
                QVERIFY(!answer.contains(code.toUtf8()));
            return;
        }
        // Still waiting for the real one.
        QCOMPARE(received.size(), 0);
        QVERIFY(receiver.isListening());
        const QByteArray next = rawExchange(_port, {"GET /?code=late&state=S-123 HTTP/1.1\r\n\r\n"});
        QVERIFY(next.startsWith("HTTP/1.1 200 "));
        QCOMPARE(received.size(), 1);
    }

    // Each deadline on its own: a silent connection goes at the first-byte deadline, one that
    // started a request at the longer one, counted from its first byte.
    void loopbackDropsIdleConnections_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<int>("firstByteMs");
        QTest::addColumn<int>("idleMs");
        QTest::addColumn<bool>("dropped"); // within a second
        // In each row one deadline is 200 ms and the other a minute, so within the test's wait of
        // a second only the short one can act.
        QTest::newRow("silent, first byte due") << QByteArray() << 200 << 60000 << true;
        QTest::newRow("started, rest due") << QByteArray("GET /?code=c&st") << 60000 << 200 << true;
        // The first byte has arrived, so the 200 ms no longer apply and the connection is still
        // there after a second.
        QTest::newRow("started, first byte no longer counts")
            << QByteArray("GET /?code=c&st") << 200 << 60000 << false;
    }
    void loopbackDropsIdleConnections()
    {
        QFETCH(QByteArray, sent);
        QFETCH(int, firstByteMs);
        QFETCH(int, idleMs);
        QFETCH(bool, dropped);
        LoopbackReceiver::Limits limits;
        limits.firstByteTimeout = std::chrono::milliseconds(firstByteMs);
        limits.idleTimeout = std::chrono::milliseconds(idleMs);
        LoopbackReceiver receiver(QStringLiteral("/"), QStringLiteral("S-123"), limits);
        QVERIFY(receiver.listen(_port, nullptr));
        QTcpSocket idle;
        idle.connectToHost(QHostAddress::LocalHost, _port);
        QVERIFY(idle.waitForConnected(5000));
        if (!sent.isEmpty())
            idle.write(sent);
        // Waits until the receiver has counted the connection. Otherwise a count of 0 could mean
        // that it wasn't accepted yet.
        QTRY_COMPARE(receiver.openConnections(), 1);
        const bool gone =
            QTest::qWaitFor([&] { return idle.state() == QAbstractSocket::UnconnectedState; }, 1000);
        QCOMPARE(gone, dropped);
        QCOMPARE(receiver.openConnections(), dropped ? 0 : 1);
        // Whether the idle connection was dropped or is still held, a complete request beside it
        // gets its answer.
        QVERIFY(
            rawExchange(_port, {"GET /?code=c&state=S-123 HTTP/1.1\r\n\r\n"}).startsWith("HTTP/1.1 200 "));
    }

    // Another local process fills every place and keeps reopening what is dropped, with
    // connections that send nothing or half a request. The deadlines are out of reach here:
    // only the limit acts. The browser's redirect still gets through.
    void loopbackOutlastsAHeldOpenFlood_data()
    {
        QTest::addColumn<QByteArray>("held");
        QTest::newRow("silent") << QByteArray();
        QTest::newRow("half a request") << QByteArray("GET /?code=x&state=S-");
    }
    void loopbackOutlastsAHeldOpenFlood()
    {
        QFETCH(QByteArray, held);
        LoopbackReceiver::Limits limits;
        limits.firstByteTimeout = 60s;
        limits.idleTimeout = 60s;
        LoopbackReceiver receiver(QStringLiteral("/"), QStringLiteral("S-123"), limits);
        QSignalSpy received(&receiver, &LoopbackReceiver::received);
        QVERIFY(receiver.listen(_port, nullptr));

        // Taken from the receiver's own default, so the test follows when that limit changes.
        const int places = limits.maxConnections;
        std::vector<std::unique_ptr<QTcpSocket>> flood;
        const auto open = [&] {
            auto s = std::make_unique<QTcpSocket>();
            s->connectToHost(QHostAddress::LocalHost, _port);
            if (!s->waitForConnected(5000))
                return false;
            if (!held.isEmpty()) {
                s->write(held);
                s->flush();
            }
            flood.push_back(std::move(s));
            // Waits after each connection until the count is right: it grows with the flood up to
            // the limit and then stays there. This keeps the order of arrival certain, on which
            // the checks of who was pushed out depend.
            return QTest::qWaitFor(
                [&] { return receiver.openConnections() == qMin<int>(places, flood.size()); }, 5000);
        };
        for (int i = 0; i < places; ++i)
            QVERIFY(open());
        // A second round: each newcomer pushes out the oldest holder.
        for (int i = 0; i < places; ++i)
            QVERIFY(open());
        // The first round is gone completely and the second is still connected, which shows that
        // the oldest goes first and not the newcomer.
        for (int i = 0; i < places; ++i)
            QTRY_COMPARE(flood[i]->state(), QAbstractSocket::UnconnectedState);
        for (int i = places; i < 2 * places; ++i)
            QCOMPARE(flood[i]->state(), QAbstractSocket::ConnectedState);

        // The redirect arrives with all places taken. It is a newcomer too, so it pushes out a
        // holder and is answered.
        const QByteArray answer = rawExchange(_port, {"GET /?code=c&state=S-123 HTTP/1.1\r\n\r\n"});
        QVERIFY2(answer.startsWith("HTTP/1.1 200 "), answer.constData());
        QCOMPARE(received.size(), 1);
        // Done: the port is closed and the holders with it.
        for (const auto &s : flood)
            QTRY_COMPARE(s->state(), QAbstractSocket::UnconnectedState);
    }

    // Checks the settings of the two real sign-ins against the app's constants. Nothing is sent
    // and no browser opens.
    void configuredSignIns()
    {
        int stored = 0;
        DesktopOAuthFlow::TokenStore store;
        store.store = [&stored](const QString &) { ++stored; };
        const auto google = OAuthSignIns::desktopGoogleSettings(store);
        QCOMPARE(google.scopes,
                 (QStringList{QStringLiteral("openid"),
                              QStringLiteral("https://www.googleapis.com/auth/userinfo.email"),
                              QStringLiteral("https://www.googleapis.com/auth/userinfo.profile")}));
        // The port is part of the redirect address checked at the end, so changing it changes what
        // the provider is told.
        QCOMPARE(google.port, quint16(2037));
        QCOMPARE(google.timeLimit, 300000ms);
        QCOMPARE(google.clientId, QString::fromUtf8(constants::googleClientId));
        QCOMPARE(google.clientSecret, QString::fromUtf8(constants::googleClientSecret));
        QCOMPARE(google.authorizationUrl, QUrl(QString::fromUtf8(constants::googleAuthUrl)));
        QCOMPARE(google.tokenUrl, QUrl(QString::fromUtf8(constants::googleTokenUrl)));
        QVERIFY(!google.returnAuthorizationCode);
        // Calls the store through the returned settings to prove that the one passed in was taken
        // over.
        google.tokenStore.store(QStringLiteral("x"));
        QCOMPARE(stored, 1);

        const auto apple = OAuthSignIns::appleSettings({});
        QCOMPARE(apple.scopes, (QStringList{QStringLiteral("email"), QStringLiteral("name")}));
        QCOMPARE(apple.port, OAuthSignIns::appleLoopbackPort);
        // Different ports, so that the two sign-ins can't get in each other's way.
        QVERIFY(apple.port != google.port);
        QCOMPARE(apple.clientId, QString::fromUtf8(constants::appleClientId));
        // Unlike the Google settings, these carry no secret and ask for the authorisation code to
        // be handed on along with the tokens.
        QVERIFY(apple.clientSecret.isEmpty());
        QCOMPARE(apple.authorizationUrl, QUrl(QString::fromUtf8(constants::appleAuthUrl)));
        QCOMPARE(apple.tokenUrl, QUrl(QString::fromUtf8(constants::appleTokenUrl)));
        QVERIFY(apple.returnAuthorizationCode);
        // The answer then comes as a POST with a form body, which is why the receiver has to
        // understand more than GET.
        QVERIFY(apple.extraParameters.contains(
            std::pair(QStringLiteral("response_mode"), QStringLiteral("form_post"))));

        QCOMPARE(makeDesktopGoogleSignIn({})->redirectUri(), QStringLiteral("http://127.0.0.1:2037/"));
        QCOMPARE(makeAppleSignIn({})->settings().port, OAuthSignIns::appleLoopbackPort);
    }
};

QTEST_MAIN(TestDesktopOAuth)
#include "tst_desktop_oauth.moc"

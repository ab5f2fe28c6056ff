// The configured Google and Apple sign-ins against the devserver's stand-in OAuth pages of the
// local stack. The test plays the browser: it loads the consent form and sends it back allowed.

#include "../support/StackPorts.h"
#include "TestSupport.h"
#include "constants.h"
#include "platform/Platform.h"
#include "platform/PlatformInterfaces.h"
#include "platform/PlatformRegistry.h"
#include "services/oauth/DesktopOAuthFlow.h"
#include "services/oauth/OAuthSignIns.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>
#include <QTextDocumentFragment>
#include <QUrlQuery>

namespace {

// Typed into the consent form and expected back in the ID token's claims, so both sides use this
// one constant.
const QString email = QStringLiteral("oauth-e2e@example.com");

// finished is kept apart from the rest, because a flow may end with neither tokens nor an error.
// Without it, that result would look like a flow still running.
struct Outcome
{
    std::optional<OAuthTokens> tokens;
    QString error;
    bool finished = false;
};

// The task is taken by value, so it lives in the coroutine's own frame. out is a plain pointer and
// has to stay valid until finished is set.
QCoro::Task<> capture(QCoro::Task<std::optional<OAuthTokens>> task, Outcome *out)
{
    try {
        out->tokens = co_await std::move(task);
    } catch (const std::exception &e) {
        // Turned into text here, so that the exception does not leave the coroutine and the test
        // can print it.
        out->error = QString::fromUtf8(e.what());
    }
    // Set last on both paths: whoever sees true can read the tokens or the error.
    out->finished = true;
}

// Reads the claims from the middle one of the three parts and leaves the signature aside. Text
// with two parts, or a payload that is not a JSON object, gives an empty object, and the
// comparisons of the claims then fail.
QJsonObject jwtClaims(const QString &jwt)
{
    const QStringList parts = jwt.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return {};
    const QByteArray payload = QByteArray::fromBase64(parts[1].toLatin1(), QByteArray::Base64UrlEncoding);
    return QJsonDocument::fromJson(payload).object();
}

} // namespace

// The system browser: loads the consent page, fills in the account and allows.
class ConsentingBrowser
    : public QObject
    , public UrlLauncher
{
    Q_OBJECT
    Q_INTERFACES(UrlLauncher)

public:
    // Both statuses stay 0 until the reply in question has arrived.
    int consentStatus = 0;
    int finalStatus = 0;
    QString finalPage;
    // Filled when the page has no form; the tests print it when a sign-in brings no tokens.
    QString failure;
    int redirectPort = 0; // where the flow waited for the answer

    // Returns at once. Loading the form and sending it back happen later in the event loop, which
    // signIn() keeps running.
    bool openUrl(const QUrl &url, bool = false) override
    {
        // The flow picks a free port, so the test learns its number only from this address. The
        // value is percent-encoded inside the query and must be decoded before QUrl can read the
        // port; without one, port() gives -1, which the tests reject.
        redirectPort =
            QUrl(QUrlQuery(url).queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded)).port();
        QNetworkReply *form = _network.get(QNetworkRequest(url));
        connect(form, &QNetworkReply::finished, this, [this, form, url] {
            form->deleteLater();
            consentStatus = form->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const QString html = QString::fromUtf8(form->readAll());
            // The form posts back to the page's own address with its hidden fields.
            QUrlQuery fields;
            // Matches only inputs written with type, name and value in this order. It is static,
            // so the pattern is built once.
            static const QRegularExpression hidden(
                QStringLiteral(R"re(<input type="hidden" name="([^"]+)" value="([^"]*)">)re"));
            for (auto it = hidden.globalMatch(html); it.hasNext();) {
                const auto m = it.next();
                // Turns HTML entities back into characters, an escaped ampersand into a plain one,
                // as a browser does before it sends a form.
                fields.addQueryItem(m.captured(1),
                                    QTextDocumentFragment::fromHtml(m.captured(2)).toPlainText());
            }
            // Nothing is posted, so the flow gets no answer from here. The start of the page is
            // kept to explain the failure.
            if (fields.isEmpty()) {
                failure = QStringLiteral("no consent form: ") + html.left(200);
                return;
            }
            fields.addQueryItem(QStringLiteral("email"), email);
            fields.addQueryItem(QStringLiteral("name"), QStringLiteral("E2E Player"));
            fields.addQueryItem(QStringLiteral("decision"), QStringLiteral("allow"));
            QNetworkRequest post(url);
            post.setHeader(QNetworkRequest::ContentTypeHeader,
                           QByteArrayLiteral("application/x-www-form-urlencoded"));
            // Encoded in full, so that the blank in "E2E Player" travels as %20.
            QNetworkReply *answer = _network.post(post, fields.toString(QUrl::FullyEncoded).toUtf8());
            connect(answer, &QNetworkReply::finished, this, [this, answer] {
                answer->deleteLater();
                finalStatus = answer->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                finalPage = QString::fromUtf8(answer->readAll());
            });
        });
        return true;
    }

private:
    // Owns its replies, so requests still open end together with the browser.
    QNetworkAccessManager _network;
};

class TestOAuthE2E : public QObject
{
    Q_OBJECT

private:
    ConsentingBrowser *_browser = nullptr;
    PlatformRegistry *_registry = nullptr;
    int _devserverPort = 0;

    // The configured settings, pointed at the stack's devserver instead of the default port.
    // The answer comes back on a free loopback port: a running app may hold the configured one
    // (the unit tests check that one).
    DesktopOAuthFlow::Settings onStack(DesktopOAuthFlow::Settings s) const
    {
        // s is a copy. Only the ports change; the paths and client settings under test stay as
        // configured.
        s.authorizationUrl.setPort(_devserverPort);
        s.tokenUrl.setPort(_devserverPort);
        s.port = 0;
        return s;
    }

    Outcome signIn(DesktopOAuthFlow &flow)
    {
        Outcome out;
        // The address of out is handed over, and the coroutine fills it in while the wait below
        // runs the event loop that the flow and the browser both need.
        auto runner = capture(flow.signInOnline(), &out);
        (void)QTest::qWaitFor([&out] { return out.finished; }, 30000);
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        _devserverPort = E2e::devserverPort();
        QVERIFY2(_devserverPort > 0, "no stack.env: run through ctest with the stack fixture");
        QCOMPARE(QString::fromUtf8(constants::profile), QStringLiteral("dev"));
    }

    void init()
    {
        _browser = new ConsentingBrowser;
        _registry = new PlatformRegistry;
        QVERIFY(_registry->add(QStringLiteral("url_launcher"), _browser));
        // The registry must be in place before a flow starts, as the browser is reached through
        // it.
        Platform::setRegistry(_registry);
    }

    void cleanup()
    {
        Platform::setRegistry(nullptr);
        // The registry refers to the browser but does not own it, so it goes first.
        delete _registry;
        delete _browser;
    }

    void googleSignIn()
    {
        // Created before the flow, so that the check for secrets covers the log of the whole
        // sign-in.
        TestSupport::LogCapture log;
        int stored = 0;
        DesktopOAuthFlow::TokenStore discard;
        // Counts the calls and keeps nothing; one sign-in must store exactly once.
        discard.store = [&stored](const QString &) { ++stored; };
        DesktopOAuthFlow flow(onStack(OAuthSignIns::desktopGoogleSettings(discard)));
        const Outcome out = signIn(flow);
        QVERIFY2(out.finished, qPrintable(_browser->failure));
        QVERIFY2(out.error.isEmpty(), qPrintable(out.error));
        QVERIFY2(out.tokens, qPrintable(_browser->failure));
        QCOMPARE(_browser->consentStatus, 200);
        QVERIFY(out.tokens->accessToken.startsWith(QLatin1String("devserver.")));
        // The code is returned for Apple only, where the other test expects it to be filled.
        QVERIFY(out.tokens->authorizationCode.isEmpty());
        const QJsonObject claims = jwtClaims(out.tokens->idToken);
        QCOMPARE(claims.value(QStringLiteral("iss")).toString(),
                 QStringLiteral("https://accounts.google.com"));
        // The audience must be the configured client id, which shows that the settings reached the
        // server unchanged.
        QCOMPARE(claims.value(QStringLiteral("aud")).toString(),
                 QString::fromUtf8(constants::googleClientId));
        QCOMPARE(claims.value(QStringLiteral("email")).toString(), email);
        QCOMPARE(stored, 1);
        for (const QString &line : log.lines())
            for (const QString &secret : {out.tokens->idToken, out.tokens->accessToken,
                                          QString::fromUtf8(constants::googleClientSecret)})
                QVERIFY2(!line.contains(secret), qPrintable(line));

        // The flow may finish before the browser has read its last page, so this has to wait.
        QTRY_COMPARE(_browser->finalStatus, 200);
        QVERIFY(_browser->finalPage.contains(QStringLiteral("ログインが完了しました")));
        QVERIFY(!_browser->finalPage.contains(out.tokens->idToken));
        // The loopback port is closed again.
        QVERIFY(_browser->redirectPort > 0);
        QTcpServer probe;
        // Listening succeeds only if the port is free. The flow object still exists here, so it
        // must have closed its listener by itself and not in its destructor.
        QVERIFY(probe.listen(QHostAddress::LocalHost, quint16(_browser->redirectPort)));
    }

    void appleSignIn()
    {
        // An empty token store is passed: this test does not look at storing.
        DesktopOAuthFlow flow(onStack(OAuthSignIns::appleSettings({})));
        const Outcome out = signIn(flow);
        QVERIFY2(out.finished, qPrintable(_browser->failure));
        QVERIFY2(out.error.isEmpty(), qPrintable(out.error));
        QVERIFY2(out.tokens, qPrintable(_browser->failure));
        QVERIFY(!out.tokens->authorizationCode.isEmpty());
        const QJsonObject claims = jwtClaims(out.tokens->idToken);
        QCOMPARE(claims.value(QStringLiteral("iss")).toString(), QStringLiteral("https://appleid.apple.com"));
        QCOMPARE(claims.value(QStringLiteral("aud")).toString(), QString::fromUtf8(constants::appleClientId));
        QCOMPARE(claims.value(QStringLiteral("email")).toString(), email);
        QTRY_COMPARE(_browser->finalStatus, 200);
        QVERIFY(_browser->redirectPort > 0);
        // As for Google, the port must be free while the flow object still exists.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, quint16(_browser->redirectPort)));
    }
};

QTEST_MAIN(TestOAuthE2E)
#include "tst_oauth_e2e.moc"

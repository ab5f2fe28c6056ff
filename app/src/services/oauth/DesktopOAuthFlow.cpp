/*
 * Signs a user in through the external browser with OAuth's authorization code flow and PKCE.
 * signIn() answers from stored tokens when they parse; otherwise signInOnline() listens on a
 * loopback port, opens the authorization address, waits for the redirect and exchanges the code
 * for tokens. A DesktopOAuthRun holds the state of one exchange: listener, timers and cancel()
 * report into it, and the first to call settle() fixes how the browser part ended. A cancel, the
 * time limit and a refusal by the user yield no value; other failures throw.
 */
#include "services/oauth/DesktopOAuthFlow.h"

#include "platform/Platform.h"
#include "services/ApiExceptions.h"
#include "services/oauth/LoopbackReceiver.h"
#include "utils/DebugLog.h"

#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>

// One browser exchange. The coroutine owns it, so everything it waits on (listener, timers,
// the token request) lives until it has resumed, whatever happens to the flow object.
class DesktopOAuthRun : public QObject
{
    Q_OBJECT

public:
    enum class End { Open, Redirected, TimeLimit, Stopped };

    End end = End::Open;
    LoopbackReceiver::Redirect redirect;
    LoopbackReceiver *receiver = nullptr;
    QPointer<QNetworkReply> reply;
    // These flags cover the token request, when `end` is already fixed as Redirected and can no
    // longer tell a stop or a timeout. signInOnline() reads them once the reply has finished.
    bool stopped = false;
    bool deadlinePassed = false;
    bool tokenTimedOut = false;

    // Queued, so the waiting coroutine never resumes inside the caller of settle().
    void settle(End how)
    {
        // The first outcome wins: a time limit that fires after the redirect does not overwrite
        // it.
        if (end != End::Open)
            return;
        end = how;
        QTimer::singleShot(0, this, [this] { Q_EMIT settled(); });
    }

    void stop()
    {
        stopped = true;
        if (receiver)
            receiver->close();
        settle(End::Stopped);
        // abort() makes the reply emit finished(), which could resume the coroutine inside the
        // caller of stop(), for example the flow's destructor. The delay avoids that, and the
        // guarded pointer covers a reply deleted meanwhile.
        if (reply)
            QTimer::singleShot(0, reply.data(), [r = reply] {
                if (r)
                    r->abort();
            });
    }

Q_SIGNALS:
    void settled();
};

namespace {

const QString logPrefix = QStringLiteral("[DesktopOAuth] ");

QString randomText(int bytes)
{
    // Rounds up to whole 32-bit words, then uses the first `bytes` bytes: 32 bytes take 8 words
    // and come out as 43 characters.
    QList<quint32> words((bytes + 3) / 4);
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray raw(reinterpret_cast<const char *>(words.constData()), bytes);
    return QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The PKCE challenge: the browser address carries this hash, while the verifier itself is first
// sent with the token request.
QString s256(const QString &verifier)
{
    const QByteArray digest = QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256);
    return QString::fromLatin1(
        digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Serves both the query and the form body. Encoding key and value keeps a "&" or "=" inside a
// value from splitting the pair; a space becomes "%20".
void addPair(QByteArray &encoded, const QString &key, const QString &value)
{
    if (!encoded.isEmpty())
        encoded += '&';
    encoded += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
}

// Error codes from the other side are shown in diagnostics only as short plain words.
QString plainCode(const QString &text)
{
    QString out;
    // Other characters are dropped, not replaced: "access denied!" becomes "accessdenied". Line
    // breaks go too, so the code stays on one log line.
    for (const QChar c : text.left(64))
        if (c.isLetterOrNumber() && c.unicode() < 128)
            out += c;
        else if (c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.'))
            out += c;
    return out.isEmpty() ? QStringLiteral("(none)") : out;
}

QString tokenErrorCode(const QByteArray &body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    // A body that is not a JSON object yields an empty object here, and so "(none)".
    return plainCode(doc.object().value(QStringLiteral("error")).toString());
}

QString loopbackAddress(quint16 port, const QString &path)
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path);
}

bool isTransportError(QNetworkReply::NetworkError error)
{
    // Qt numbers connection and proxy errors below ContentAccessDenied and errors derived from
    // HTTP statuses from there up. A 400 answer is therefore no transport error and reaches the
    // status checks.
    return error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

const QStringList reservedParameters = {
    QStringLiteral("response_type"),
    QStringLiteral("client_id"),
    QStringLiteral("redirect_uri"),
    QStringLiteral("scope"),
    QStringLiteral("state"),
    QStringLiteral("code_challenge"),
    QStringLiteral("code_challenge_method"),
};

} // namespace

DesktopOAuthFlow::DesktopOAuthFlow(Settings settings, QObject *parent)
    : QObject(parent)
    , _settings(std::move(settings))
    , _alive(std::make_shared<bool>(true))
{}

// The coroutine can outlive this object. It sees the cleared flag through its own shared copy, and
// stop() makes it end without a value.
DesktopOAuthFlow::~DesktopOAuthFlow()
{
    *_alive = false;
    if (auto run = _running.lock())
        run->stop();
}

QString DesktopOAuthFlow::redirectUri() const
{
    return loopbackAddress(_settings.port, _settings.redirectPath);
}

bool DesktopOAuthFlow::isRunning() const
{
    // The flow holds the run weakly, so this turns false by itself once the coroutine has released
    // it, whether it returned or threw.
    return !_running.expired();
}

QUrl DesktopOAuthFlow::authorizationAddress(const QString &redirectUri, const QString &state,
                                            const QString &challenge) const
{
    QUrl url = _settings.authorizationUrl;
    // Parameters already in the configured address are kept, and the flow's own are appended after
    // them.
    QByteArray query = url.query(QUrl::FullyEncoded).toLatin1();
    addPair(query, QStringLiteral("response_type"), QStringLiteral("code"));
    addPair(query, QStringLiteral("client_id"), _settings.clientId);
    addPair(query, QStringLiteral("redirect_uri"), redirectUri);
    addPair(query, QStringLiteral("scope"), _settings.scopes.join(QLatin1Char(' ')));
    addPair(query, QStringLiteral("state"), state);
    addPair(query, QStringLiteral("code_challenge"), challenge);
    addPair(query, QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
    // Extras never replace what the flow depends on.
    for (const auto &[key, value] : _settings.extraParameters)
        if (!reservedParameters.contains(key))
            addPair(query, key, value);
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

std::optional<OAuthTokens> DesktopOAuthFlow::parseTokenAnswer(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject object = doc.object();
    const QJsonValue access = object.value(QStringLiteral("access_token"));
    if (!access.isString() || access.toString().isEmpty())
        return std::nullopt;
    const QJsonValue id = object.value(QStringLiteral("id_token"));
    // A missing or null id_token is accepted and gives an empty idToken; a number or object there
    // rejects the whole answer.
    if (!id.isUndefined() && !id.isNull() && !id.isString())
        return std::nullopt;
    OAuthTokens tokens;
    tokens.accessToken = access.toString();
    tokens.idToken = id.toString();
    return tokens;
}

QCoro::Task<std::optional<OAuthTokens>> DesktopOAuthFlow::signIn()
{
    if (_settings.tokenStore.load) {
        if (const std::optional<QString> text = _settings.tokenStore.load()) {
            // The stored text is a token answer as the endpoint sent it, so the same parser reads
            // it. Text that does not parse leads to the browser instead of an error.
            if (std::optional<OAuthTokens> tokens = parseTokenAnswer(text->toUtf8()))
                co_return tokens;
        }
    }
    co_return co_await signInOnline();
}

void DesktopOAuthFlow::cancel()
{
    if (auto run = _running.lock())
        run->stop();
}

void DesktopOAuthFlow::signOut()
{
    // Cancel first: a run still waiting for its token answer then ends before it stores anything,
    // so no tokens reappear after the removal.
    cancel();
    if (_settings.tokenStore.remove)
        _settings.tokenStore.remove();
}

QCoro::Task<std::optional<OAuthTokens>> DesktopOAuthFlow::signInOnline()
{
    using End = DesktopOAuthRun::End;
    if (isRunning()) {
        debugLog(logPrefix + QStringLiteral("ログイン処理がすでに進行中です"));
        throw NetworkException(QStringLiteral("a sign-in is already in progress"));
    }

    // Copies for use after the waits below, when the flow, and with it its members, may be gone.
    const std::shared_ptr<bool> alive = _alive;
    const Settings settings = _settings;
    const QString state = randomText(32);
    const QString verifier = randomText(32);

    // Released with deleteLater: the coroutine may end inside a signal of one of its children.
    const std::shared_ptr<DesktopOAuthRun> run(new DesktopOAuthRun,
                                               [](DesktopOAuthRun *p) { p->deleteLater(); });
    DesktopOAuthRun *r = run.get();
    run->receiver = new LoopbackReceiver(settings.redirectPath, state, r);
    QString listenError;
    if (!run->receiver->listen(settings.port, &listenError)) {
        debugLog(logPrefix
                 + QStringLiteral("ポート%1で待ち受けできません: %2").arg(settings.port).arg(listenError));
        throw NetworkException(
            QStringLiteral("loopback port %1 unavailable: %2").arg(settings.port).arg(listenError));
    }
    _running = run;
    // Takes the port the receiver reports, not the configured one. The token request must repeat
    // this exact string, so both use this variable.
    const QString redirectUri = loopbackAddress(run->receiver->port(), settings.redirectPath);
    QObject::connect(run->receiver, &LoopbackReceiver::received, r,
                     [r](const LoopbackReceiver::Redirect &redirect) {
                         r->redirect = redirect;
                         r->settle(End::Redirected);
                     });

    // The limit covers the browser and the token request alike.
    auto *limit = new QTimer(r);
    limit->setSingleShot(true);
    QObject::connect(limit, &QTimer::timeout, r, [r] {
        // Set before abort(), which can resume the coroutine within this handler; it must find the
        // reason already recorded.
        r->deadlinePassed = true;
        if (r->receiver)
            r->receiver->close();
        r->settle(End::TimeLimit);
        if (r->reply)
            r->reply->abort();
    });
    limit->start(settings.timeLimit);

    UrlLauncher *launcher = Platform::urlLauncher();
    if (!launcher || !launcher->openUrl(authorizationAddress(redirectUri, state, s256(verifier)))) {
        run->receiver->close();
        debugLog(logPrefix + QStringLiteral("ブラウザを開けませんでした"));
        throw NetworkException(QStringLiteral("the browser could not be opened"));
    }

    // The run may have settled while the browser was being opened. settled() is emitted once, so
    // waiting for it afterwards might never end.
    if (run->end == End::Open)
        co_await qCoro(r, &DesktopOAuthRun::settled);
    run->receiver->close();

    // The flow's flag comes first, and from here on the code uses its local copies and the run
    // instead of members.
    if (!*alive || run->end == End::Stopped) {
        limit->stop();
        co_return std::nullopt;
    }
    if (run->end == End::TimeLimit) {
        debugLog(logPrefix + QStringLiteral("制限時間内にログインが完了しませんでした"));
        co_return std::nullopt;
    }
    const LoopbackReceiver::Redirect redirect = run->redirect;
    // A refusal is the user's choice and ends like a cancel, without a value; other error codes
    // throw.
    if (redirect.error == QLatin1String("access_denied")) {
        limit->stop();
        debugLog(logPrefix + QStringLiteral("ユーザーがログインを拒否しました"));
        co_return std::nullopt;
    }
    if (!redirect.error.isEmpty()) {
        limit->stop();
        debugLog(logPrefix + QStringLiteral("認可エラー: ") + plainCode(redirect.error));
        throw AuthException();
    }

    // The code goes only to the configured endpoint: no redirects are followed.
    auto *network = new QNetworkAccessManager(r);
    QNetworkRequest request(settings.tokenUrl);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setRawHeader(QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QByteArray form;
    addPair(form, QStringLiteral("grant_type"), QStringLiteral("authorization_code"));
    addPair(form, QStringLiteral("code"), redirect.code);
    // Lets the endpoint compare the verifier's hash with the challenge sent through the browser.
    addPair(form, QStringLiteral("code_verifier"), verifier);
    addPair(form, QStringLiteral("redirect_uri"), redirectUri);
    addPair(form, QStringLiteral("client_id"), settings.clientId);
    if (!settings.clientSecret.isEmpty())
        addPair(form, QStringLiteral("client_secret"), settings.clientSecret);
    QNetworkReply *reply = network->post(request, form);
    // Gives stop() and both timers a reply to abort; until now they could end just the browser
    // part.
    run->reply = reply;

    auto *tokenTimer = new QTimer(r);
    tokenTimer->setSingleShot(true);
    QObject::connect(tokenTimer, &QTimer::timeout, r, [r] {
        r->tokenTimedOut = true;
        if (r->reply)
            r->reply->abort();
    });
    tokenTimer->start(settings.tokenRequestTimeout);

    // A reply that has already finished will not emit finished() again, so waiting for it would
    // hang.
    if (!reply->isFinished())
        co_await qCoro(reply, &QNetworkReply::finished);
    limit->stop();
    tokenTimer->stop();

    // Stop, overall limit and token timeout are checked before the reply itself: each aborts the
    // request, and an aborted reply would otherwise be reported as a communication failure.
    if (!*alive || run->stopped)
        co_return std::nullopt;
    if (run->deadlinePassed) {
        debugLog(logPrefix + QStringLiteral("制限時間内にログインが完了しませんでした"));
        co_return std::nullopt;
    }
    if (run->tokenTimedOut) {
        debugLog(logPrefix + QStringLiteral("トークンエンドポイントが時間内に応答しませんでした"));
        throw NetworkException(QStringLiteral("TimeoutException: no token answer within %1 ms")
                                   .arg(settings.tokenRequestTimeout.count()));
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without a status no HTTP answer arrived. The second test catches a connection that broke
    // after the status line had come in.
    if (!status.isValid() || isTransportError(reply->error())) {
        const QString why = QStringLiteral("ClientException: %1 (%2)")
                                .arg(reply->errorString())
                                .arg(static_cast<int>(reply->error()));
        debugLog(logPrefix + QStringLiteral("トークン取得の通信に失敗しました: ") + why);
        throw NetworkException(why);
    }
    const int code = status.toInt();
    const QByteArray body = reply->readAll();
    if (code >= 200 && code <= 299) {
        std::optional<OAuthTokens> tokens = parseTokenAnswer(body);
        if (!tokens) {
            debugLog(logPrefix + QStringLiteral("トークン応答を読めませんでした"));
            throw NetworkException(
                QStringLiteral("FormatException: the token endpoint's answer is not a token answer"));
        }
        if (settings.returnAuthorizationCode)
            tokens->authorizationCode = redirect.code;
        // Stores the raw body, which signIn() parses next time. The authorization code is not part
        // of it, so tokens restored from the store carry none.
        if (settings.tokenStore.store)
            settings.tokenStore.store(QString::fromUtf8(body));
        co_return tokens;
    }
    // These two statuses count as a refused sign-in, hence AuthException; the remaining ones are
    // reported as NetworkException.
    if (code == 400 || code == 401) {
        debugLog(logPrefix + QStringLiteral("トークン取得がHTTP%1で拒否されました: ").arg(code)
                 + tokenErrorCode(body));
        throw AuthException();
    }
    // A 302 ends up here, since redirects are not followed, and so does a 503.
    debugLog(logPrefix + QStringLiteral("トークン取得がHTTP%1で失敗しました").arg(code));
    throw NetworkException(QStringLiteral("token endpoint answered HTTP %1").arg(code));
}

#include "DesktopOAuthFlow.moc"

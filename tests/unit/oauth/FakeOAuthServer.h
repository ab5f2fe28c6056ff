/*
 * Collects the bytes of each loopback connection until a whole HTTP request is there, answers it
 * and closes the connection. An allowed /authorize request files its challenge, redirect address
 * and client id under a fresh code; the /token request that brings this code takes the entry out
 * and is compared with it. `decision` and `tokenMode` are read as each request is served, so a
 * test can change them between steps. listen() has to succeed before the two URLs carry a usable
 * port.
 */
#pragma once

// A scripted authorisation server and token endpoint on 127.0.0.1 for the desktop OAuth tests.
// GET /authorize answers 302 back to the redirect_uri (allow or deny), POST /token checks the
// code, the client and the PKCE verifier like a real provider, unless a scripted answer replaces it.

#include <QByteArray>
#include <QCryptographicHash>
#include <QHash>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>
#include <memory>

class FakeOAuthServer : public QObject
{
public:
    enum class Decision { Allow, Deny, ServerError };
    // Status400, Status500, NotJson and Hang act before any check, so the code stays unspent and
    // tokenFailure keeps its last value. Check, NoIdToken and IdTokenNotText all validate the
    // request and differ only in the id_token they answer with.
    enum class TokenMode { Check, Status400, Status500, NotJson, NoIdToken, IdTokenNotText, Hang };

    static inline const QString accessToken = QStringLiteral("AT-9f3e1c-secret-access");
    static inline const QString idToken = QStringLiteral("ID-77ab20-secret-identity");

    Decision decision = Decision::Allow;
    TokenMode tokenMode = TokenMode::Check;
    QString expectedSecret; // checked when not empty

    // What the last requests carried.
    QUrlQuery authorizeQuery;
    QUrlQuery tokenForm;
    QString issuedCode;
    QString tokenFailure; // why the last token check failed, empty when it passed
    int tokenRequests = 0;

    FakeOAuthServer()
    {
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            // Several connections may be waiting behind one signal, so the queue is emptied until
            // it returns null.
            while (QTcpSocket *s = _server.nextPendingConnection())
                accept(s);
        });
    }

    // No port is given, so the system picks a free one and base() reads it back from the server.
    bool listen() { return _server.listen(QHostAddress::LocalHost); }
    QUrl authorizeUrl() const { return QUrl(base() + QStringLiteral("/authorize")); }
    QUrl tokenUrl() const { return QUrl(base() + QStringLiteral("/token")); }

private:
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(_server.serverPort()); }

    // The S256 transform of PKCE. The 32-byte digest becomes 43 base64url characters; the "=" that
    // would pad it to 44 has to go, since challenges are sent without it.
    static QString s256(const QString &verifier)
    {
        return QString::fromLatin1(
            QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
                .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    }

    // Form decoding with '+' as a space, as a real server reads it.
    static QUrlQuery formQuery(QByteArray text)
    {
        // Done before any percent-decoding, so an encoded plus survives: "a+b%2Bc" becomes
        // "a%20b%2Bc" here and "a b+c" in value().
        text.replace('+', "%20");
        return QUrlQuery(QString::fromLatin1(text));
    }

    static QString value(const QUrlQuery &q, const QString &key)
    {
        // FullyDecoded is needed because the default leaves some escapes in place, which would
        // spoil the comparisons. A missing key gives an empty string.
        return q.queryItemValue(key, QUrl::FullyDecoded);
    }

    void accept(QTcpSocket *socket)
    {
        // Takes ownership over from the QTcpServer; the disconnected handler below normally
        // deletes the socket sooner.
        socket->setParent(this);
        // One buffer per connection, held by the lambda, so that a request arriving in pieces is
        // put together across readyRead signals.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            qsizetype length = 0;
            // Header names are matched without regard to case, and 15 is the length of
            // "content-length:". Without that header the length stays 0, so the request counts as
            // having no body.
            for (const QByteArray &line : lines)
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            // The 4 bytes are the blank line after the headers. With `end` at 100 and a length of
            // 20, nothing is served until 124 bytes have come in.
            if (buffer->size() < end + 4 + length)
                return;
            const QByteArray body = buffer->mid(end + 4, length);
            buffer->clear();
            serve(socket, first.value(0), first.value(1), body);
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    // `extraHeaders` must end each of its lines with CRLF, because the blank line that closes the
    // headers follows directly.
    void send(QTcpSocket *socket, int status, const QByteArray &body, const QByteArray &extraHeaders = {},
              const QByteArray &type = "application/json")
    {
        QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: " + type
                         + "\r\nContent-Length: " + QByteArray::number(body.size())
                         + "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
        socket->write(out);
        // Closes only after the pending bytes have been written, so the answer is not cut short.
        socket->disconnectFromHost();
    }

    void serve(QTcpSocket *socket, const QByteArray &method, const QByteArray &target, const QByteArray &body)
    {
        const QUrl url(QString::fromLatin1(target));
        if (method == "GET" && url.path() == QLatin1String("/authorize")) {
            authorizeQuery = QUrlQuery(url);
            const QString redirect = value(authorizeQuery, QStringLiteral("redirect_uri"));
            // The state was decoded on reading and is encoded again here, so a value such as "a&b"
            // returns as "a%26b" and stays one parameter.
            const QString state =
                QString::fromLatin1(QUrl::toPercentEncoding(value(authorizeQuery, QStringLiteral("state"))));
            QString location;
            if (decision == Decision::Allow) {
                // The counter makes each code different, so several authorisations can be open at
                // once: the first is "CODE-4d1a-1", the next ends in 2.
                issuedCode = QStringLiteral("CODE-4d1a-%1").arg(++_codes);
                _challenges.insert(issuedCode,
                                   {value(authorizeQuery, QStringLiteral("code_challenge")), redirect,
                                    value(authorizeQuery, QStringLiteral("client_id"))});
                // "?" is appended as it is, so the redirect address must not have a query of its
                // own.
                location =
                    redirect + QStringLiteral("?code=") + issuedCode + QStringLiteral("&state=") + state;
            } else if (decision == Decision::Deny) {
                location = redirect + QStringLiteral("?error=access_denied&state=") + state;
            } else {
                location = redirect + QStringLiteral("?error=server_error&state=") + state;
            }
            send(socket, 302, {}, "Location: " + location.toUtf8() + "\r\n", "text/plain");
            return;
        }
        if (method == "POST" && url.path() == QLatin1String("/token")) {
            // Counted before the mode is looked at, so scripted failures and hanging requests are
            // included.
            ++tokenRequests;
            tokenForm = formQuery(body);
            switch (tokenMode) {
            case TokenMode::Hang:
                // The socket stays open without an answer, which leaves it to the client to time
                // out.
                return; // never answers
            case TokenMode::Status400:
                send(socket, 400, R"({"error":"invalid_grant","error_description":"nope"})");
                return;
            case TokenMode::Status500:
                send(socket, 500, R"({"error":"server_error"})");
                return;
            case TokenMode::NotJson:
                send(socket, 200, "<html>maintenance</html>", {}, "text/html");
                return;
            default:
                break;
            }
            tokenFailure = checkToken();
            if (!tokenFailure.isEmpty()) {
                send(socket, 400, R"({"error":"invalid_grant"})");
                return;
            }
            QJsonObject answer{{QStringLiteral("access_token"), accessToken},
                               {QStringLiteral("token_type"), QStringLiteral("Bearer")},
                               {QStringLiteral("expires_in"), 3599}};
            // NoIdToken matches neither branch, so its answer is a success that lacks the field.
            if (tokenMode == TokenMode::Check)
                answer.insert(QStringLiteral("id_token"), idToken);
            else if (tokenMode == TokenMode::IdTokenNotText)
                answer.insert(QStringLiteral("id_token"), 42);
            send(socket, 200, QJsonDocument(answer).toJson(QJsonDocument::Compact));
            return;
        }
        send(socket, 404, R"({"error":"not_found"})");
    }

    // Returns a short name for the first check that fails, or an empty string when all pass.
    QString checkToken()
    {
        if (value(tokenForm, QStringLiteral("grant_type")) != QLatin1String("authorization_code"))
            return QStringLiteral("grant_type");
        const QString code = value(tokenForm, QStringLiteral("code"));
        if (!_challenges.contains(code))
            return QStringLiteral("unknown code");
        // take() makes a code good for one use. The entry is gone even if a later check fails, so
        // a second try with the same code ends in "unknown code".
        const Issued issued = _challenges.take(code);
        if (value(tokenForm, QStringLiteral("client_id")) != issued.clientId)
            return QStringLiteral("client_id");
        if (value(tokenForm, QStringLiteral("redirect_uri")) != issued.redirectUri)
            return QStringLiteral("redirect_uri");
        if (!expectedSecret.isEmpty() && value(tokenForm, QStringLiteral("client_secret")) != expectedSecret)
            return QStringLiteral("client_secret");
        const QString verifier = value(tokenForm, QStringLiteral("code_verifier"));
        // PKCE allows verifiers of 43 to 128 characters, so the length is checked as well as the
        // hash.
        if (verifier.size() < 43 || verifier.size() > 128 || s256(verifier) != issued.challenge)
            return QStringLiteral("code_verifier");
        return {};
    }

    struct Issued
    {
        QString challenge;
        QString redirectUri;
        QString clientId;
    };

    QTcpServer _server;
    QHash<QString, Issued> _challenges;
    int _codes = 0;
};

/*
 * Waits on a loopback port for one HTTP request that carries the expected state, and answers it
 * with a small page. accept() registers each socket in _buffers and _waiting, which hold the same
 * sockets and change together. read() collects bytes and hands them to parseRequest() and then
 * judge(), both free of side effects, and respond() sends the result. A refused request ends just
 * its own connection, while the accepted one sets _done, closes the port and emits received().
 * Call listen() first; connections are then handled from the event loop.
 */
#include "services/oauth/LoopbackReceiver.h"

#include "utils/DebugLog.h"

#include <QHostAddress>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

const QString logPrefix = QStringLiteral("[DesktopOAuth] ");

// Covers the statuses that parseRequest() and judge() produce; a new one needs a case here or it
// goes out as "Error".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Content Too Large";
    case 431:
        return "Request Header Fields Too Large";
    case 501:
        return "Not Implemented";
    default:
        return "Error";
    }
}

// The message goes in without HTML escaping, so pass fixed texts, as parseRequest() and judge()
// do, and nothing taken from a request.
QByteArray page(const QString &message)
{
    return QStringLiteral("<!DOCTYPE html><html lang=\"ja\"><head><meta charset=\"utf-8\">"
                          "<title>Zeloraサーバー</title></head>"
                          "<body style=\"font-family:sans-serif;margin:3em\"><p>%1</p></body></html>")
        .arg(message)
        .toUtf8();
}

// The state comparison does not stop at the first differing character.
bool sameSecret(const QString &a, const QString &b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    // The loop indexes y by x's size, so the sizes must match first. The time taken then depends
    // on the length, not on where the texts differ.
    if (x.size() != y.size())
        return false;
    unsigned char diff = 0;
    // A differing pair leaves bits set that later pairs cannot clear: 'a' against 'b' gives 0x61 ^
    // 0x62 = 0x03.
    for (qsizetype i = 0; i < x.size(); ++i)
        diff |= static_cast<unsigned char>(x[i] ^ y[i]);
    return diff == 0;
}

// Upper case only: "get" fails here and gets 400, while "PUT" passes and is left for judge() to
// refuse with 405.
bool isToken(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    for (char c : text)
        if (c < 'A' || c > 'Z')
            return false;
    return true;
}

} // namespace

LoopbackReceiver::LoopbackReceiver(QString path, QString expectedState, QObject *parent)
    : LoopbackReceiver(std::move(path), std::move(expectedState), Limits{}, parent)
{}

LoopbackReceiver::LoopbackReceiver(QString path, QString expectedState, Limits limits, QObject *parent)
    : QObject(parent)
    , _path(std::move(path))
    , _state(std::move(expectedState))
    , _limits(limits)
    , _server(new QTcpServer(this))
{
    _server->setMaxPendingConnections(_limits.maxConnections);
    connect(_server, &QTcpServer::newConnection, this, &LoopbackReceiver::accept);
}

LoopbackReceiver::~LoopbackReceiver()
{
    close();
}

bool LoopbackReceiver::listen(quint16 port, QString *error)
{
    // Loopback only: the redirect comes from the browser on this machine and nothing else
    // may reach the listener.
    if (_server->listen(QHostAddress(QHostAddress::LocalHost), port))
        return true;
    if (error)
        *error = _server->errorString();
    return false;
}

void LoopbackReceiver::close()
{
    _server->close();
    // Iterates over a copy, because drop() removes entries from _waiting. Sockets already being
    // answered have left _waiting, so their page can still go out.
    const auto sockets = _waiting;
    for (QTcpSocket *socket : sockets)
        drop(socket);
}

bool LoopbackReceiver::isListening() const
{
    return _server->isListening();
}

quint16 LoopbackReceiver::port() const
{
    // After listen() with port 0 this is the port the system chose; it is 0 while not listening.
    return _server->serverPort();
}

void LoopbackReceiver::accept()
{
    while (QTcpSocket *socket = _server->nextPendingConnection()) {
        // A read() further down in this loop can complete the redirect, so the flag is checked for
        // each socket.
        if (_done) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Everything still waiting has not sent a complete request: the oldest of those
        // gives way, so connections held open by another process cannot shut out the browser.
        while (!_waiting.isEmpty() && _waiting.size() >= _limits.maxConnections)
            drop(_waiting.first());
        // The receiver now owns the socket, even while an answer is being sent: destroying the
        // receiver destroys it too.
        socket->setParent(this);
        // The entry must exist before any read(), since read() and drop() ignore sockets that are
        // not in _buffers.
        _buffers.insert(socket, {});
        _waiting.append(socket);
        // A child of the socket, so it dies with it. read() and respond() find it by its object
        // name.
        auto *idle = new QTimer(socket);
        idle->setSingleShot(true);
        idle->setTimerType(Qt::PreciseTimer);
        idle->setObjectName(QStringLiteral("idle"));
        connect(idle, &QTimer::timeout, this, [this, socket] { drop(socket); });
        idle->start(_limits.firstByteTimeout);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        // The peer hung up before an answer. drop() and respond() cut this connection first, so
        // they do their own clean-up.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            _buffers.remove(socket);
            _waiting.removeOne(socket);
            socket->deleteLater();
        });
        // Bytes may have arrived before readyRead was connected, and no signal would follow for
        // them.
        if (socket->bytesAvailable() > 0)
            read(socket);
    }
}

void LoopbackReceiver::drop(QTcpSocket *socket)
{
    // Makes a second call for the same socket harmless.
    if (!_buffers.contains(socket))
        return;
    _buffers.remove(socket);
    _waiting.removeOne(socket);
    // Must precede abort(), which emits disconnected and would run the handler from accept() in
    // the middle of this one.
    socket->disconnect(this);
    socket->abort();
    // Not a plain delete: the call may come from a signal of the socket's own idle timer, which
    // would be destroyed while emitting.
    socket->deleteLater();
}

void LoopbackReceiver::read(QTcpSocket *socket)
{
    auto it = _buffers.find(socket);
    if (it == _buffers.end())
        return;
    // A reference into the hash. respond() and drop() remove the entry, so it must not be used
    // after either of them.
    QByteArray &buffer = *it;
    // True for the first bytes only, so a peer that trickles data cannot keep pushing its deadline
    // back.
    const bool first = buffer.isEmpty();
    const qsizetype cap = _limits.maxHeaderBytes + _limits.maxBodyBytes + 1;
    buffer += socket->read(cap - buffer.size());
    // Bytes are coming: the rest of the request gets the longer deadline, counted from the
    // connection's first byte.
    if (first && !buffer.isEmpty())
        if (auto *idle = socket->findChild<QTimer *>(QStringLiteral("idle")))
            idle->start(_limits.idleTimeout);

    const Parsed parsed = parseRequest(buffer, _limits);
    if (parsed.kind == Parsed::Incomplete)
        return;
    if (parsed.kind == Parsed::Refused) {
        respond(socket, parsed.status, parsed.message);
        return;
    }
    const Verdict verdict = judge(parsed.request, _path, _state);
    if (!verdict.redirect) {
        if (verdict.forged)
            debugLog(logPrefix + QStringLiteral("stateが一致しないリクエストを拒否しました"));
        respond(socket, verdict.status, verdict.message);
        return;
    }
    // Answering first takes this socket out of _waiting, so the clean-up below leaves it alone and
    // the page still reaches the browser.
    respond(socket, verdict.status, verdict.message);

    // One redirect only: the port closes now, and any other connection with it.
    _done = true;
    _server->close();
    const auto others = _waiting;
    for (QTcpSocket *other : others)
        if (other != socket)
            drop(other);
    // Comes last, when the port is already closed. accept() may still be on the stack and uses
    // members afterwards, so a slot must end the receiver with deleteLater(), not delete.
    Q_EMIT received(*verdict.redirect);
}

// Starts afresh on the whole buffer at each call, so no state is kept between reads. A default
// Parsed means Incomplete: call again when more bytes have come.
LoopbackReceiver::Parsed LoopbackReceiver::parseRequest(const QByteArray &buffer, const Limits &limits)
{
    const auto refuse = [](int status, const QString &message) {
        Parsed p;
        p.kind = Parsed::Refused;
        p.status = status;
        p.message = message;
        return p;
    };
    const QString tooLarge = QStringLiteral("リクエストが大きすぎます。");
    const QString malformed = QStringLiteral("不正なリクエストです。");

    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        // With the default limit, 8192 bytes without a blank line still wait and 8193 are refused.
        if (buffer.size() > limits.maxHeaderBytes)
            return refuse(431, tooLarge);
        return {};
    }
    // A long header can arrive together with its blank line and so never meet the check above.
    if (headerEnd > limits.maxHeaderBytes)
        return refuse(431, tooLarge);

    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine =
        lines.first().chopped(lines.first().endsWith('\r') ? 1 : 0).split(' ');
    // "GET /?code=a&state=b HTTP/1.1" splits into exactly three parts. A doubled space makes a
    // fourth and is refused, as is a target that is a full address.
    if (requestLine.size() != 3 || !isToken(requestLine[0]) || !requestLine[1].startsWith('/')
        || !requestLine[2].startsWith("HTTP/1."))
        return refuse(400, malformed);
    std::optional<qsizetype> contentLength;
    QByteArray contentType;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // Refuses a line without a colon (-1) and one with an empty name (0).
        if (colon <= 0)
            return refuse(400, malformed);
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        // Chunked bodies are not decoded here, so the end of such a body could not be found.
        if (name == "transfer-encoding")
            return refuse(501, QStringLiteral("このリクエストには対応していません。"));
        if (name == "content-length") {
            bool ok = false;
            const qsizetype n = value.toLongLong(&ok);
            // toLongLong() accepts a leading plus sign, hence the separate test. A repeated header
            // passes only with the same number.
            if (!ok || n < 0 || value.startsWith('+') || (contentLength && *contentLength != n))
                return refuse(400, malformed);
            contentLength = n;
        } else if (name == "content-type") {
            contentType = value;
        }
    }
    const qsizetype length = contentLength.value_or(0);
    if (length > limits.maxBodyBytes)
        return refuse(413, tooLarge);
    // The 4 is the blank line's "\r\n\r\n": with headerEnd 100 and length 20, 124 bytes are
    // needed. Anything beyond them is ignored.
    if (buffer.size() - (headerEnd + 4) < length)
        return {}; // the rest of the body is still on its way
    Parsed parsed;
    parsed.kind = Parsed::Complete;
    parsed.request = {requestLine[0], requestLine[1], buffer.mid(headerEnd + 4, length), contentType};
    return parsed;
}

// Checks path, method, form and state in that order, and the first failure decides the answer: a
// wrong path gets 404 whatever its state.
LoopbackReceiver::Verdict LoopbackReceiver::judge(const Request &request, const QString &path,
                                                  const QString &expectedState)
{
    const QString malformed = QStringLiteral("不正なリクエストです。");
    const QByteArray &target = request.target;
    const qsizetype question = target.indexOf('?');
    const QByteArray targetPath = question < 0 ? target : target.left(question);
    // Compares the raw path without percent-decoding, so the configured path must be written just
    // as the browser sends it.
    if (QString::fromLatin1(targetPath) != path)
        return {404, QStringLiteral("ページが見つかりません。"), {}};
    std::optional<QList<std::pair<QString, QString>>> pairs;
    if (request.method == "GET") {
        // Without a query the list is empty, and the request then fails for its missing state.
        pairs = parseForm(question < 0 ? QByteArray() : target.mid(question + 1));
    } else if (request.method == "POST") {
        // Providers that post the answer back (response_mode=form_post).
        if (!request.contentType.toLower().startsWith("application/x-www-form-urlencoded"))
            return {400, malformed, {}};
        pairs = parseForm(request.body);
    } else {
        return {405, malformed, {}};
    }
    if (!pairs)
        return {400, malformed, {}};

    Redirect redirect;
    int stateCount = 0;
    bool duplicate = false;
    // Any repeated key refuses the request, not just state: "code=a&code=b" leaves open which one
    // counts. The count tells a missing state from an empty one.
    for (const auto &[key, value] : *pairs) {
        if (redirect.parameters.contains(key))
            duplicate = true;
        redirect.parameters.insert(key, value);
        if (key == QLatin1String("state"))
            ++stateCount;
    }
    // A forged request (another page posting to this port, a stale tab) cannot know the state.
    if (duplicate || stateCount != 1
        || !sameSecret(redirect.parameters.value(QStringLiteral("state")), expectedState))
        return {400, QStringLiteral("このログイン要求は受け付けられません。"), {}, true};

    redirect.code = redirect.parameters.value(QStringLiteral("code"));
    redirect.error = redirect.parameters.value(QStringLiteral("error"));
    // Matching state but neither code nor error: an error is filled in, so the listener of
    // received() never sees both empty.
    if (redirect.error.isEmpty() && redirect.code.isEmpty())
        redirect.error = QStringLiteral("invalid_response");
    QString message;
    if (redirect.error == QLatin1String("access_denied"))
        message = QStringLiteral("ログインがキャンセルされました。アプリに戻ってください。");
    else if (!redirect.error.isEmpty())
        message = QStringLiteral("ログインできませんでした。アプリに戻ってください。");
    else
        message = QStringLiteral("ログインが完了しました。アプリに戻ってください。");
    // Status 200 even for a refusal or an error, because the request itself was the awaited
    // answer; setting redirect is what ends the wait.
    return {200, message, std::move(redirect)};
}

void LoopbackReceiver::respond(QTcpSocket *socket, int status, const QString &message)
{
    // Answered once; whatever else arrives on this connection is ignored.
    _buffers.remove(socket);
    _waiting.removeOne(socket);
    socket->disconnect(this);
    // The timer is a sender of its own, so disconnecting the socket from the receiver does not
    // silence it.
    if (auto *idle = socket->findChild<QTimer *>(QStringLiteral("idle")))
        idle->stop();
    const QByteArray body = page(message);
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    head += "Content-Type: text/html; charset=utf-8\r\n";
    // Counts the bytes of the UTF-8 body, not characters; the Japanese letters take three bytes
    // each.
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    head += "Cache-Control: no-store\r\n";
    // After a GET the page's own address contains the code and state, which must not travel on as
    // a referrer.
    head += "Referrer-Policy: no-referrer\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head + body);
    socket->flush();
    // The receiver's handler is gone by now, so the socket deletes itself. Connected before
    // disconnectFromHost(), which may finish at once when nothing is left to write.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    socket->disconnectFromHost();
}

std::optional<QList<std::pair<QString, QString>>> LoopbackReceiver::parseForm(const QByteArray &encoded)
{
    QList<std::pair<QString, QString>> out;
    const auto decode = [](QByteArray part) -> std::optional<QString> {
        // Must come before percent-decoding, so an encoded plus survives: "a+b%2Bc" becomes "a
        // b+c".
        part.replace('+', ' ');
        const QByteArray raw = QByteArray::fromPercentEncoding(part);
        // Stateless makes a sequence cut off at the end an error instead of a wait for more input.
        auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // Storing the result in a QString is what runs the decoding, so hasError() is meaningful
        // only afterwards.
        QString text = decoder(raw);
        if (decoder.hasError())
            return std::nullopt;
        return text;
    };
    for (const QByteArray &pair : encoded.split('&')) {
        // Skips the gap in "a=1&&b=2"; empty input gives an empty list, not none.
        if (pair.isEmpty())
            continue;
        // Splits at the first '=' only: "k=a=b" gives "a=b" as the value, and "k" alone gives an
        // empty one.
        const qsizetype eq = pair.indexOf('=');
        const auto key = decode(eq < 0 ? pair : pair.left(eq));
        const auto value = decode(eq < 0 ? QByteArray() : pair.mid(eq + 1));
        if (!key || !value)
            return std::nullopt;
        out.append({*key, *value});
    }
    return out;
}

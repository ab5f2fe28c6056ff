/*
 * Cuts the bytes of each loopback connection into requests, records them and writes back what the
 * test prepared. accept() gives a socket its own buffer, read() takes complete requests out of it,
 * and answer() asks nextAnswer() what to do and then sends, delays, holds or breaks off the reply.
 * A handler, once set, takes precedence over the script. The work is driven by socket and timer
 * signals, so the test must keep its event loop turning while it waits.
 */
#pragma once

// An in-process HTTP/1.1 server for transport tests: each request takes the next scripted
// answer (the last one repeats). Answers can be delayed, cut off, or replaced by a reset.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <memory>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

struct ScriptedRequest
{
    QByteArray method;
    QByteArray target;
    QList<std::pair<QByteArray, QByteArray>> headers; // in the order they arrived
    QByteArray body;
    // Numbered from 1 in the order of acceptance; two requests with the same number shared one
    // connection.
    int connection = 0;

    // Gives the first match only. An absent header and one with an empty value both come back
    // empty.
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &[k, v] : headers)
            if (k.compare(name, Qt::CaseInsensitive) == 0)
                return v;
        return {};
    }
};

struct ScriptedAnswer
{
    enum class Kind { Respond, Reset, Close, CutBody };
    Kind kind = Kind::Respond;
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<std::pair<QByteArray, QByteArray>> headers;
    int headerDelayMs = 0; // before the status line
    int bodyPauseMs = 0;   // between the first half of the body and the rest
    bool held = false;     // sent only when the test calls releaseHeld()

    static ScriptedAnswer json(int status, QByteArray body)
    {
        // The members not named here keep their defaults: a JSON content type, no extra headers,
        // no delay, not held.
        return {Kind::Respond, status, std::move(body)};
    }
    static ScriptedAnswer reset() { return {Kind::Reset}; }
    static ScriptedAnswer close() { return {Kind::Close}; }
    // Status line, headers and half the body, then a reset.
    static ScriptedAnswer cutBody(QByteArray body) { return {Kind::CutBody, 200, std::move(body)}; }
};

class ScriptedHttpServer : public QObject
{
public:
    ScriptedHttpServer()
    {
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the queue is drained each
            // time.
            while (QTcpSocket *s = _server.nextPendingConnection())
                accept(s);
        });
    }

    // Port 0 lets the system pick a free port. baseUrl() reads the chosen one, so listen has to
    // come first.
    bool listen(quint16 port = 0) { return _server.listen(QHostAddress::LocalHost, port); }
    void close() { _server.close(); }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(_server.serverPort()); }

    void script(QList<ScriptedAnswer> answers)
    {
        // Restarts the script at its first answer. A handler set earlier stays in place and still
        // wins.
        _answers = std::move(answers);
        _next = 0;
    }
    void setHandler(std::function<ScriptedAnswer(const ScriptedRequest &)> handler)
    {
        _handler = std::move(handler);
    }

    const QList<ScriptedRequest> &requests() const { return _requests; }
    int heldAnswers() const { return int(_held.size()); }
    // Sends every held answer, in the order their requests came.
    void releaseHeld()
    {
        // The list is moved out before sending, so an answer held meanwhile lands in the fresh
        // list and does not disturb this loop.
        const auto held = std::move(_held);
        _held.clear();
        for (const auto &send : held)
            send();
    }
    // Connections accepted so far, closed ones included.
    int connections() const { return _connections; }
    // Forgets the recorded requests only; the script position and the connection count go on.
    void clear() { _requests.clear(); }

private:
    struct Conn
    {
        QPointer<QTcpSocket> socket;
        QByteArray buffer;
        int id = 0;
    };

    void accept(QTcpSocket *socket)
    {
        // Shared with the readyRead handler, which keeps the buffer alive between reads.
        auto conn = std::make_shared<Conn>();
        conn->socket = socket;
        conn->id = ++_connections;
        // The socket came as a child of the QTcpServer; from here on this object owns it.
        socket->setParent(this);
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(socket, &QTcpSocket::readyRead, this, [this, conn] { read(conn); });
        // Once the socket is deleted, the QPointers to it turn null, which is what read() and the
        // delayed sends test for.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    void read(const std::shared_ptr<Conn> &conn)
    {
        if (!conn->socket)
            return;
        conn->buffer += conn->socket->readAll();
        // One read can bring several requests or only part of one, so this goes on until no
        // complete request is left.
        for (;;) {
            const int end = conn->buffer.indexOf("\r\n\r\n");
            // The header block is still incomplete; its bytes stay in the buffer until the next
            // read.
            if (end < 0)
                return;
            ScriptedRequest req;
            // Splitting at the line feed leaves a carriage return on each line, which trimmed()
            // takes off.
            const QList<QByteArray> lines = conn->buffer.left(end).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            req.method = first.value(0);
            req.target = first.value(1);
            qsizetype length = 0;
            for (int i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines[i].trimmed();
                const int colon = line.indexOf(':');
                // Skips lines without a colon or without a name before it.
                if (colon <= 0)
                    continue;
                req.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
                if (line.left(colon).trimmed().compare("Content-Length", Qt::CaseInsensitive) == 0)
                    length = line.mid(colon + 1).trimmed().toLongLong();
            }
            // Waits for the whole body. With the blank line at offset 50 and a length of 10, 64
            // bytes are needed; the headers are parsed afresh on the next read.
            if (conn->buffer.size() < end + 4 + length)
                return;
            req.body = conn->buffer.mid(end + 4, length);
            req.connection = conn->id;
            // Removes exactly this request, so the bytes of a following one move to the front.
            conn->buffer.remove(0, end + 4 + length);
            // Recorded before the answer is chosen, so a handler already finds its own request in
            // requests().
            _requests.append(req);
            answer(conn, req);
        }
    }

    ScriptedAnswer nextAnswer(const ScriptedRequest &req)
    {
        if (_handler)
            return _handler(req);
        if (_answers.isEmpty())
            return ScriptedAnswer::json(200, "{}");
        // With two scripted answers, requests one, two and three take index 0, 1 and 1.
        const ScriptedAnswer a = _answers.value(qMin(_next, _answers.size() - 1));
        ++_next;
        return a;
    }

    static QByteArray reason(int status)
    {
        switch (status) {
        case 200:
            return "OK";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
        }
    }

    void answer(const std::shared_ptr<Conn> &conn, const ScriptedRequest &req)
    {
        const ScriptedAnswer a = nextAnswer(req);
        // A delayed or held answer may outlive the connection, so the send step keeps a pointer
        // that turns null with the socket.
        QPointer<QTcpSocket> socket = conn->socket;
        if (a.kind == ScriptedAnswer::Kind::Reset || a.kind == ScriptedAnswer::Kind::CutBody) {
            if (a.kind == ScriptedAnswer::Kind::CutBody) {
                // Content-Length gives the full size although only half follows: a body of 10
                // bytes is announced as 10 and 5 are sent. The status and headers of the answer
                // are not used here.
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                              + QByteArray::number(a.body.size()) + "\r\n\r\n"
                              + a.body.left(a.body.size() / 2));
                socket->flush();
                // abort() throws away unsent bytes, so the first half has to leave before it.
                socket->waitForBytesWritten(1000);
            }
#ifdef Q_OS_UNIX
            // Linger zero: close() sends a reset instead of a normal end of stream.
            struct linger l
            {
                1, 0
            };
            ::setsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &l, sizeof l);
#endif
            socket->abort();
            return;
        }
        if (a.kind == ScriptedAnswer::Kind::Close) {
            // An orderly end of the connection without any answer bytes, unlike the reset above.
            socket->disconnectFromHost();
            return;
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) + ' ' + reason(a.status) + "\r\n";
        if (!a.contentType.isEmpty())
            head += "Content-Type: " + a.contentType + "\r\n";
        for (const auto &[k, v] : a.headers)
            head += k + ": " + v + "\r\n";
        head += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n\r\n";
        // For an odd length the second part is the longer one: 5 bytes split into 2 and 3.
        const QByteArray firstHalf = a.body.left(a.body.size() / 2);
        const QByteArray rest = a.body.mid(a.body.size() / 2);
        // Captures copies, because it may run from a timer or from releaseHeld() long after this
        // call has returned.
        auto sendAll = [socket, head, firstHalf, rest, pause = a.bodyPauseMs] {
            if (!socket)
                return;
            if (pause <= 0) {
                socket->write(head + firstHalf + rest); // one write: no small-packet delay
                socket->flush();
                return;
            }
            socket->write(head + firstHalf);
            socket->flush();
            // With the socket as context, the timer is dropped if the socket is destroyed during
            // the pause.
            QTimer::singleShot(pause, socket, [socket, rest] {
                if (socket) {
                    socket->write(rest);
                    socket->flush();
                }
            });
        };
        // Holding wins over headerDelayMs, which is then ignored; a body pause still applies after
        // the release.
        if (a.held)
            _held.append(sendAll);
        else if (a.headerDelayMs > 0)
            QTimer::singleShot(a.headerDelayMs, socket, sendAll);
        else
            sendAll();
    }

    QTcpServer _server;
    QList<ScriptedAnswer> _answers;
    int _next = 0;
    std::function<ScriptedAnswer(const ScriptedRequest &)> _handler;
    QList<ScriptedRequest> _requests;
    QList<std::function<void()>> _held;
    int _connections = 0;
};

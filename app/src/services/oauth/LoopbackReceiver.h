#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <optional>
#include <utility>

class QTcpServer;
class QTcpSocket;

// Receives the browser's redirect at the end of an OAuth authorisation on a loopback port.
// Listens on 127.0.0.1 only. A request on the redirect path whose `state` matches is the one
// answer it waits for: it is answered with a short page (never echoing what it carried), the
// port is closed and `received` is emitted once. Everything else (another path, a wrong or
// missing `state`, garbage, oversized requests) is answered with an error page and the
// receiver keeps waiting. Any local process can connect, so connections that hold a place
// without sending a request never lock the browser out: at the limit the oldest of them makes
// room for the newcomer, and one that sends nothing at all is dropped soon.
class LoopbackReceiver : public QObject
{
    Q_OBJECT

public:
    struct Limits
    {
        qsizetype maxHeaderBytes = 8 * 1024;
        qsizetype maxBodyBytes = 64 * 1024;
        int maxConnections = 16;
        // A connection that sends no byte for this long is dropped (a browser sends its
        // request as soon as it connects).
        std::chrono::milliseconds firstByteTimeout{2000};
        // A connection that sends nothing complete for this long is dropped.
        std::chrono::milliseconds idleTimeout{10000};
    };

    // The redirect's parameters (from the query, or from a form body for form_post).
    struct Redirect
    {
        QString code;
        QString error;
        QHash<QString, QString> parameters;
    };

    // One request as read off a connection.
    struct Request
    {
        QByteArray method;
        QByteArray target;
        QByteArray body;
        QByteArray contentType;
    };

    // What the bytes received so far on a connection amount to.
    struct Parsed
    {
        enum Kind { Incomplete, Complete, Refused };
        Kind kind = Incomplete;
        Request request; // when Complete
        int status = 0;  // when Refused
        QString message; // when Refused
    };

    // How a complete request is answered; `redirect` is set when it is the one awaited.
    struct Verdict
    {
        int status = 0;
        QString message;
        std::optional<Redirect> redirect;
        // Refused for a wrong, missing or repeated state.
        bool forged = false;
    };

    LoopbackReceiver(QString path, QString expectedState, QObject *parent = nullptr);
    LoopbackReceiver(QString path, QString expectedState, Limits limits, QObject *parent = nullptr);
    ~LoopbackReceiver() override;

    // Listens on 127.0.0.1:port; on failure returns false and sets `error`.
    bool listen(quint16 port, QString *error);
    // Stops listening and drops every connection not already being answered.
    void close();
    bool isListening() const;
    quint16 port() const;

    // application/x-www-form-urlencoded pairs in order; '+' is a space. None when a pair is
    // not valid UTF-8 text.
    static std::optional<QList<std::pair<QString, QString>>> parseForm(const QByteArray &encoded);
    // Reads one HTTP/1.x request from the start of `buffer` within `limits`.
    static Parsed parseRequest(const QByteArray &buffer, const Limits &limits);
    // Answers a complete request for the redirect `path` carrying `expectedState`.
    static Verdict judge(const Request &request, const QString &path, const QString &expectedState);
    // Connections accepted and not yet answered.
    int openConnections() const { return static_cast<int>(_waiting.size()); }

Q_SIGNALS:
    void received(const LoopbackReceiver::Redirect &redirect);

private:
    void accept();
    void read(QTcpSocket *socket);
    void respond(QTcpSocket *socket, int status, const QString &message);
    void drop(QTcpSocket *socket);

    QString _path;
    QString _state;
    Limits _limits;
    QTcpServer *_server;
    QHash<QTcpSocket *, QByteArray> _buffers;
    // The same connections, oldest first: the first to go when the limit is reached.
    QList<QTcpSocket *> _waiting;
    bool _done = false;
};

#include "services/ApiService.h"

#include "constants.h"
#include "services/ApiExceptions.h"
#include "services/AuthService.h"
#include "utils/DebugLog.h"

#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUuid>
#include <cstring>
#include <memory>
#include <vector>

namespace {

const QByteArray userAgent = QByteArrayLiteral("ZLRApp");

struct ReplyDeleter
{
    void operator()(QNetworkReply *reply) const
    {
        if (reply)
            reply->deleteLater();
    }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, ReplyDeleter>;

// A connection the server had already closed. Qt reports a close before the status line or
// headers ("Connection closed before full header was received"), a reset from the peer
// ("Connection reset by peer": ECONNRESET lands on the same code) and a close in the middle of
// the body ("Connection closed while receiving data") all as RemoteHostClosedError. Where Qt
// itself would have sent the request again after such a close, our body cannot be rewound and
// it reports ContentReSendError instead; that is the same event.
bool isClosedConnection(QNetworkReply::NetworkError error)
{
    return error == QNetworkReply::RemoteHostClosedError || error == QNetworkReply::ContentReSendError;
}

// Errors that mean no usable answer arrived, even where a status line was already read.
bool isTransportError(QNetworkReply::NetworkError error)
{
    return (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
           || error == QNetworkReply::ContentReSendError;
}

// Resumes the waiting request right when the reply finishes, without a turn of the event loop
// in between.
struct ReplyFinished
{
    QNetworkReply *reply;
    bool await_ready() const noexcept { return reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        QObject::connect(
            reply, &QNetworkReply::finished, reply, [waiting] { waiting.resume(); },
            Qt::SingleShotConnection);
    }
    void await_resume() const noexcept {}
};

// A request body that cannot be rewound. Qt's HTTP layer silently sends a request again, any
// method, when the connection closes before the answer; with a body it cannot rewind it
// reports the close instead, so the service alone decides what is resent. Every request goes
// out with one of these, an empty one when there is no body.
// The body is texts and files in order; files are read from disk in small pieces as it goes
// out, so an upload of large pictures never holds them in memory. They are opened up front (an
// unreadable one stops the request before anything is sent) and each is sent at the size it
// had then; a file that shrinks meanwhile fails the upload instead of sending a body shorter
// than announced.
class StreamedBody : public QIODevice
{
public:
    StreamedBody() { open(QIODevice::ReadOnly); }
    void appendBytes(const QByteArray &bytes)
    {
        if (!_segments.empty() && !_segments.back().file) {
            _segments.back().bytes += bytes;
            _segments.back().size += bytes.size();
        } else {
            _segments.push_back(Segment{bytes, nullptr, bytes.size()});
        }
        _total += bytes.size();
    }
    // Throws when the file cannot be opened.
    void appendFile(const QString &path)
    {
        auto file = std::make_unique<QFile>(path);
        if (!file->open(QIODevice::ReadOnly))
            throw std::runtime_error(QStringLiteral("PathNotFoundException: %1: %2")
                                         .arg(QFileInfo(path).fileName(), file->errorString())
                                         .toStdString());
        const qint64 size = file->size();
        _segments.push_back(Segment{{}, std::move(file), size});
        _total += size;
    }
    qint64 total() const { return _total; }

    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override { return _total - _sent + QIODevice::bytesAvailable(); }
    bool atEnd() const override { return _sent >= _total && QIODevice::bytesAvailable() == 0; }

protected:
    qint64 readData(char *out, qint64 max) override
    {
        qint64 done = 0;
        while (done < max && _index < _segments.size()) {
            Segment &segment = _segments[_index];
            const qint64 want = qMin(max - done, segment.size - _offset);
            qint64 got = 0;
            if (segment.file) {
                got = segment.file->read(out + done, want);
                if (got <= 0 && want > 0) {
                    setErrorString(QStringLiteral("%1 changed while it was being sent")
                                       .arg(QFileInfo(segment.file->fileName()).fileName()));
                    return done > 0 ? done : -1;
                }
            } else {
                std::memcpy(out + done, segment.bytes.constData() + _offset, static_cast<size_t>(want));
                got = want;
            }
            done += got;
            _offset += got;
            _sent += got;
            if (_offset >= segment.size) {
                if (segment.file)
                    segment.file->close();
                ++_index;
                _offset = 0;
            }
        }
        if (done == 0 && _sent >= _total)
            return -1;
        return done;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    struct Segment
    {
        QByteArray bytes;
        std::unique_ptr<QFile> file;
        qint64 size = 0;
    };
    std::vector<Segment> _segments;
    size_t _index = 0;
    qint64 _offset = 0;
    qint64 _sent = 0;
    qint64 _total = 0;
};

QNetworkReply *sendBody(QNetworkAccessManager *network, QNetworkRequest request, const QString &method,
                        QIODevice *body, qint64 size)
{
    request.setHeader(QNetworkRequest::ContentLengthHeader, size);
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    QNetworkReply *reply = network->sendCustomRequest(request, method.toLatin1(), body);
    body->setParent(reply);
    return reply;
}

QNetworkReply *sendOnce(QNetworkAccessManager *network, QNetworkRequest request, const QString &method,
                        const QByteArray &payload)
{
    auto *body = new StreamedBody;
    body->appendBytes(payload);
    return sendBody(network, std::move(request), method, body, payload.size());
}

// Quotes a value for a Content-Disposition parameter without letting it end the header.
QByteArray dispositionValue(const QString &value)
{
    QByteArray out = value.toUtf8();
    out.replace("\r\n", "%0D%0A").replace('\r', "%0D").replace('\n', "%0A").replace('"', "%22");
    return out;
}

QString logPrefix(const QString &method, const QString &path)
{
    return QStringLiteral("[ApiService] ") + method + QLatin1Char(' ') + path;
}

} // namespace

struct ApiService::Answer
{
    int status = 0;
    QByteArray body;
    bool transportFailed = false;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText;
};

namespace {
ApiService *replacement = nullptr;
}

void ApiService::setInstance(ApiService *service)
{
    replacement = service;
}

ApiService &ApiService::instance()
{
    if (replacement)
        return *replacement;
    // Created on first use and kept for the life of the process, with its connections.
    static ApiService *service = new ApiService(QString::fromUtf8(constants::apiBaseUrl));
    return *service;
}

ApiService::ApiService(QString baseUrl, std::chrono::milliseconds answerTimeout, QObject *parent)
    : QObject(parent)
    , _baseUrl(std::move(baseUrl))
    , _answerTimeout(answerTimeout)
    , _network(new QNetworkAccessManager(this))
{
    // A redirect to another origin would carry the bearer token there; only same-origin
    // redirects are followed.
    _network->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

ApiService::~ApiService()
{
    // Requests still under way end now, as failures: their callers would otherwise wait for
    // good, and every coroutine frame up their chains with them.
    const QList<QNetworkReply *> replies = _network->findChildren<QNetworkReply *>();
    for (QNetworkReply *reply : replies)
        reply->abort();
}

QUrl ApiService::buildUrl(const QString &path, const std::optional<Pairs> &query) const
{
    QUrl url(_baseUrl + path);
    if (query) {
        QByteArray encoded;
        for (const auto &[key, value] : *query) {
            if (!encoded.isEmpty())
                encoded += '&';
            encoded += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
        }
        url.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
    }
    return url;
}

QNetworkRequest ApiService::baseRequest(const QUrl &url, const QString &token) const
{
    QNetworkRequest request(url);
    request.setRawHeader(QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + token.toUtf8());
    return request;
}

QCoro::Task<ApiService::Answer> ApiService::awaitAnswer(QNetworkReply *rawReply)
{
    ReplyPtr reply(rawReply);
    // Limits the wait for the start of the answer only; the first metadata stops it, and the
    // body then takes as long as it takes.
    auto timedOut = std::make_shared<bool>(false);
    QTimer timer;
    timer.setSingleShot(true);
    // Qt's default coarse timer may fire up to 5 % early (14.25 s for 15 s): the limit must
    // hold to the millisecond, so an answer that starts in time is never cut off.
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(_answerTimeout);
    QObject::connect(&timer, &QTimer::timeout, rawReply, [rawReply, timedOut] {
        *timedOut = true;
        rawReply->abort();
    });
    QObject::connect(rawReply, &QNetworkReply::metaDataChanged, &timer, &QTimer::stop);
    // The answer cannot begin before the request's body is out: while a body goes out, the
    // wait starts again with every part of it sent, so a large upload on a slow line is not
    // cut off (and reported failed while the backend may still take it); a stalled one still
    // ends after the same time without progress.
    QObject::connect(rawReply, &QNetworkReply::uploadProgress, &timer, [&timer](qint64 sent, qint64) {
        if (sent > 0 && timer.isActive())
            timer.start();
    });
    QObject::connect(rawReply, &QNetworkReply::finished, &timer, &QTimer::stop);
    if (!rawReply->isFinished()) {
        timer.start();
        co_await ReplyFinished{rawReply};
    }

    Answer answer;
    if (*timedOut) {
        answer.transportFailed = true;
        answer.error = QNetworkReply::TimeoutError;
        answer.errorText =
            QStringLiteral("TimeoutException: no answer within %1 ms").arg(_answerTimeout.count());
        co_return answer;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    answer.error = reply->error();
    if (!status.isValid() || isTransportError(answer.error)) {
        answer.transportFailed = true;
        if (isClosedConnection(answer.error))
            answer.errorText =
                status.isValid()
                    ? QStringLiteral("ClientException: Connection closed while receiving data")
                    : QStringLiteral("ClientException: Connection closed before full header was received");
        else
            answer.errorText = QStringLiteral("ClientException: %1 (%2)")
                                   .arg(reply->errorString())
                                   .arg(static_cast<int>(answer.error));
        co_return answer;
    }
    answer.status = status.toInt();
    answer.body = reply->readAll();
    co_return answer;
}

QCoro::Task<QJsonObject> ApiService::_get(QString path, std::optional<Pairs> query)
{
    co_return co_await _send(QStringLiteral("GET"), std::move(path), std::nullopt, std::move(query));
}

QCoro::Task<QJsonObject> ApiService::_post(QString path, std::optional<OrderedJsonObject> body)
{
    co_return co_await _send(QStringLiteral("POST"), std::move(path), std::move(body), std::nullopt);
}

QCoro::Task<QJsonObject> ApiService::_put(QString path, OrderedJsonObject body)
{
    co_return co_await _send(QStringLiteral("PUT"), std::move(path), std::move(body), std::nullopt);
}

QCoro::Task<QJsonObject> ApiService::_patch(QString path, OrderedJsonObject body)
{
    co_return co_await _send(QStringLiteral("PATCH"), std::move(path), std::move(body), std::nullopt);
}

QCoro::Task<QJsonObject> ApiService::_delete(QString path, std::optional<OrderedJsonObject> body)
{
    co_return co_await _send(QStringLiteral("DELETE"), std::move(path), std::move(body), std::nullopt);
}

QCoro::Task<QString> ApiService::idToken()
{
    if (_idTokenSource)
        co_return co_await _idTokenSource();
    co_return co_await AuthService::instance().getIdToken(false);
}

QCoro::Task<QJsonObject> ApiService::_send(QString method, QString path,
                                           std::optional<OrderedJsonObject> body, std::optional<Pairs> query)
{
    const QUrl url = buildUrl(path, query);
    const QByteArray payload = body ? body->toJson() : QByteArray();
    bool retried = false;
    for (;;) {
        QString failure;
        bool resend = false;
        try {
            const QString token = co_await idToken();
            QNetworkRequest request = baseRequest(url, token);
            request.setRawHeader(QByteArrayLiteral("Content-Type"),
                                 QByteArrayLiteral("application/json; charset=utf-8"));
            request.setRawHeader(QByteArrayLiteral("User-Agent"), userAgent);
            QNetworkReply *reply = sendOnce(_network, request, method, payload);
            const Answer answer = co_await awaitAnswer(reply);
            if (!answer.transportFailed)
                co_return _handleResponse(method, path, answer.status, answer.body);
            failure = answer.errorText;
            resend = !retried && method == QLatin1String("GET") && isClosedConnection(answer.error);
        } catch (const AppException &) {
            throw;
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        } catch (...) {
            failure = QStringLiteral("unknown error");
        }
        if (resend) {
            debugLog(logPrefix(method, path) + QStringLiteral(" 接続が閉じられていたため再接続"));
            retried = true;
            continue;
        }
        debugLog(logPrefix(method, path) + QStringLiteral(" 通信失敗: ") + failure);
        throw NetworkException(failure);
    }
}

QCoro::Task<QJsonObject> ApiService::_multipart(QString method, QString path, Pairs fields, Pairs files,
                                                FileArrays fileArrays)
{
    QString failure;
    try {
        const QUrl url(_baseUrl + path);
        const QString token = co_await idToken();

        // Files are opened before anything is sent, so an unreadable one stops the request;
        // their content is read only as the request goes out.
        const QByteArray boundary = "zelora-" + QUuid::createUuid().toByteArray(QUuid::Id128);
        auto body = std::make_unique<StreamedBody>();
        const auto partHead = [&boundary](const QByteArray &disposition, const QByteArray &type) {
            QByteArray head = "--" + boundary + "\r\n";
            head += "Content-Disposition: " + disposition + "\r\n";
            if (!type.isEmpty())
                head += "Content-Type: " + type + "\r\n";
            return head + "\r\n";
        };
        for (const auto &[name, value] : fields)
            body->appendBytes(partHead("form-data; name=\"" + dispositionValue(name) + '"', {})
                              + value.toUtf8() + "\r\n");
        const auto addFile = [&body, &partHead](const QString &name, const QString &filePath) {
            body->appendBytes(partHead("form-data; name=\"" + dispositionValue(name) + "\"; filename=\""
                                           + dispositionValue(QFileInfo(filePath).fileName()) + '"',
                                       QByteArrayLiteral("application/octet-stream")));
            body->appendFile(filePath);
            body->appendBytes("\r\n");
        };
        for (const auto &[name, filePath] : files)
            addFile(name, filePath);
        for (const auto &[name, list] : fileArrays)
            for (const QString &filePath : list)
                addFile(name + QStringLiteral("[]"), filePath);
        body->appendBytes("--" + boundary + "--\r\n");

        QNetworkRequest request = baseRequest(url, token);
        request.setRawHeader(QByteArrayLiteral("User-Agent"), userAgent);
        request.setRawHeader(QByteArrayLiteral("Content-Type"), "multipart/form-data; boundary=" + boundary);
        const qint64 size = body->total();
        QNetworkReply *reply = sendBody(_network, request, method, body.release(), size);
        const Answer answer = co_await awaitAnswer(reply);
        if (!answer.transportFailed)
            co_return _handleResponse(method, path, answer.status, answer.body);
        failure = answer.errorText;
    } catch (const AppException &) {
        throw;
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    debugLog(logPrefix(method, path) + QStringLiteral(" multipart失敗: ") + failure);
    throw NetworkException(failure);
}

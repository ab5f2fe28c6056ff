/*
 * Times scrolling and reads memory for a process that also runs its own local HTTP server as a
 * child. To time a list, show() returns a window that has already drawn once, scroll() steps a
 * flickable in it and returns milliseconds per frame, and percentile() or median() can reduce that
 * list. Requests, frame waits and scrolling block the caller while an event loop runs, so an
 * application object has to exist first. Failures come back as values such as -1, 0, false or
 * nullptr, which the caller has to check.
 */
#pragma once

// What the benchmarks share: the process's memory figures, a devserver of their own on a free
// loopback port, ID tokens in the Auth Emulator's unsigned form (which the devserver takes for a
// `demo-` project, so no emulator is needed), and frame timing of a scrolled list under the
// software renderer.

#include <QCoroTask>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

namespace BenchSupport {

// The token's issuer and audience and the devserver's --project-id argument all come from this one
// value, so they agree.
inline const QString projectId = QStringLiteral("demo-vellix");

// The key is matched as a line prefix and needs its colon, as in "VmRSS:". From "VmRSS:   51234
// kB" the rest is trimmed and cut at the first space, giving 51234. An unreadable file or an
// absent key gives -1.
inline double statusKiB(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toDouble();
    return -1;
}

inline double rssKiB()
{
    return statusKiB("VmRSS:");
}

inline double peakKiB()
{
    return statusKiB("VmHWM:");
}

// Starts the high-water mark afresh from the current resident set.
inline bool resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// Port 0 lets the system choose. The probe closes on return, which releases the port for the
// server to bind; 0 means that listening failed.
inline int freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// The Auth Emulator's form of an ID token: unsigned, for a `demo-` project.
inline QString emulatorToken(const QString &uid)
{
    const auto part = [](const QJsonObject &o) {
        return QJsonDocument(o)
            .toJson(QJsonDocument::Compact)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QJsonObject header{{QStringLiteral("alg"), QStringLiteral("none")},
                             {QStringLiteral("typ"), QStringLiteral("JWT")}};
    const QJsonObject claims{
        {QStringLiteral("iss"), QStringLiteral("https://securetoken.google.com/") + projectId},
        {QStringLiteral("aud"), projectId},
        {QStringLiteral("sub"), uid},
        {QStringLiteral("user_id"), uid},
        {QStringLiteral("iat"), now},
        {QStringLiteral("auth_time"), now},
        {QStringLiteral("exp"), now + 3600},
        {QStringLiteral("firebase"),
         QJsonObject{{QStringLiteral("sign_in_provider"), QStringLiteral("anonymous")},
                     {QStringLiteral("identities"), QJsonObject{}}}},
    };
    // The closing dot leaves the third, signature part empty but present.
    return QString::fromLatin1(part(header) + '.' + part(claims) + '.');
}

// The token is taken by value so that the coroutine holds its own copy.
inline QCoro::Task<QString> fixedToken(QString token)
{
    co_return token;
}

class Devserver
{
public:
    // With `keepRequestLog`, the devserver's request log goes to a file that countInLog() reads.
    bool start(const QString &program, const QString &dir, bool keepRequestLog = false)
    {
        const int port = freePort();
        if (port == 0)
            return false;
        _base = QStringLiteral("http://127.0.0.1:%1").arg(port);
        _log = dir + QStringLiteral("/devserver.err");
        _process.setProgram(program);
        _process.setArguments({QStringLiteral("--db"), dir + QStringLiteral("/devserver.sqlite"),
                               QStringLiteral("--host"), QStringLiteral("127.0.0.1"),
                               QStringLiteral("--port"), QString::number(port),
                               QStringLiteral("--project-id"), projectId, QStringLiteral("--public-url"),
                               _base, QStringLiteral("--no-seed")});
        _process.setStandardOutputFile(dir + QStringLiteral("/devserver.log"));
        if (keepRequestLog)
            _process.setStandardErrorFile(_log);
        else
            _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process.start();
        if (!_process.waitForStarted(5000))
            return false;
        // A started process may not be listening yet. A refused connection gives status 0, so the
        // request is repeated until it gets 200 or the time runs out.
        return QTest::qWaitFor(
            [this] { return request("GET", QStringLiteral("/dev/faults/chat")).first == 200; }, 10000);
    }
    ~Devserver()
    {
        // A polite stop comes first, and kill() follows only after five seconds. The last wait
        // lets QProcess collect the ended child before it is destroyed.
        if (_process.state() != QProcess::NotRunning) {
            _process.terminate();
            if (!_process.waitForFinished(5000))
                _process.kill();
            _process.waitForFinished(1000);
        }
    }
    QString base() const { return _base; }

    // Lines of the request log that hold `needle` (such as "GET /post-images/").
    int countInLog(const QByteArray &needle) const
    {
        // Counts occurrences, so a line holding the needle twice adds two. -1 means the log could
        // not be opened, as distinct from 0 for no match.
        QFile log(_log);
        if (!log.open(QIODevice::ReadOnly))
            return -1;
        return int(log.readAll().count(needle));
    }

    // Blocks for up to five seconds. Status 0 means no HTTP response arrived, and a reply that is
    // not a JSON object gives an empty object. An empty `body` sends no bytes at all, not "{}".
    std::pair<int, QJsonObject> request(const QByteArray &method, const QString &path,
                                        const QJsonObject &body = {})
    {
        QNetworkRequest r(QUrl(_base + path));
        r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        QNetworkReply *reply = _net.sendCustomRequest(
            r, method, body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact));
        (void)QTest::qWaitFor([reply] { return reply->isFinished(); }, 5000);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QJsonObject json = QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
        return {status, json};
    }

private:
    QProcess _process;
    QNetworkAccessManager _net;
    QString _base;
    QString _log;
};

// Nearest rank, without interpolation: for 10 values and p = 95, ceil(9.5) is 10, so index 9, the
// largest, is returned. The clamp covers p = 0, whose rank of 0 would give index -1.
inline double percentile(QList<double> v, double p)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    const auto rank = qsizetype(std::ceil(p / 100.0 * double(v.size())));
    return v[qBound(qsizetype(0), rank - 1, v.size() - 1)];
}

inline double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    const auto n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// A property the object lacks reads as 0, so a misspelt name passes silently.
inline double prop(QObject *o, const char *name)
{
    return o->property(name).toDouble();
}

inline bool waitForFrame(QQuickWindow *window, int timeoutMs = 5000)
{
    QEventLoop loop;
    bool swapped = false;
    auto c = QObject::connect(window, &QQuickWindow::frameSwapped, &loop, [&] {
        swapped = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // Asks for a frame even if nothing in the scene has changed; otherwise an idle window would
    // run into the timeout.
    window->update();
    loop.exec();
    QObject::disconnect(c);
    return swapped;
}

// The contentY at which the bottom margin meets the viewport's lower edge: origin 0, content 5000,
// margin 20 and height 720 give 4300.
inline double endOf(QObject *flick)
{
    return prop(flick, "originY") + prop(flick, "contentHeight") + prop(flick, "bottomMargin")
           - prop(flick, "height");
}

// Frame intervals while `flick` goes from its top to its bottom, `step` pixels per frame.
inline QList<double> scroll(QQuickWindow *window, QObject *flick, double step, bool *stalled)
{
    QList<double> intervals;
    // The jump to the top is drawn before the clock starts, so its cost stays out of the
    // intervals.
    flick->setProperty("contentY", prop(flick, "originY") - prop(flick, "topMargin"));
    waitForFrame(window);
    QElapsedTimer clock;
    clock.start();
    qint64 lastSwap = 0;
    QEventLoop loop;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    watchdog.setInterval(5000);
    // Only ever sets the flag to true, so the caller must pass a valid pointer to a bool
    // initialised to false.
    QObject::connect(&watchdog, &QTimer::timeout, &loop, [&] {
        *stalled = true;
        loop.quit();
    });
    const auto advance = [&] {
        const double y = prop(flick, "contentY");
        // Read afresh at each step, because a list view estimates its content height and may
        // correct it as delegates are created.
        const double last = endOf(flick);
        if (y >= last - 0.5) {
            loop.quit();
            return;
        }
        // Restarted with each step, so the five seconds limit a single frame, not the whole run.
        watchdog.start();
        flick->setProperty("contentY", std::min(y + step, last));
    };
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &loop,
        [&] {
            // The direct connection takes the time at the swap itself, while the queued call moves
            // the list later, from the event loop.
            const qint64 now = clock.nsecsElapsed();
            intervals << (now - lastSwap) / 1e6;
            lastSwap = now;
            QMetaObject::invokeMethod(&loop, advance, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    lastSwap = clock.nsecsElapsed();
    advance();
    loop.exec();
    return intervals;
}

inline std::unique_ptr<QQuickView> show(QQmlEngine &engine, const QString &document,
                                        const QVariantMap &properties, QSize size = QSize(1280, 720))
{
    auto view = std::make_unique<QQuickView>(&engine, nullptr);
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(size);
    // Has to precede setSource(), which creates the root object with these values.
    view->setInitialProperties(properties);
    view->setSource(QUrl(QStringLiteral("qrc:/bench/") + document));
    if (view->status() != QQuickView::Ready) {
        for (const auto &e : view->errors())
            std::fprintf(stderr, "%s\n", qPrintable(e.toString()));
        return nullptr;
    }
    view->show();
    if (!waitForFrame(view.get(), 10000))
        return nullptr;
    // Checked after the first frame, when the scene graph has been set up.
    if (view->rendererInterface()->graphicsApi() != QSGRendererInterface::Software) {
        std::fprintf(stderr, "the window does not render with the software renderer\n");
        return nullptr;
    }
    return view;
}

} // namespace BenchSupport

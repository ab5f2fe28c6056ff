// 200 sequential GETs to a loopback server through ApiService, against the same through a
// bare QNetworkAccessManager (same headers, answer decoded to its object). Prints both
// medians, their ratio and the TCP connections used.
#include "../../tests/unit/transport/FakeIdentityProvider.h"
#include "../../tests/unit/transport/ScriptedHttpServer.h"

#include "platform/Platform.h"
#include "services/ApiService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

class BenchApi : public ApiService
{
public:
    using ApiService::_get;
    using ApiService::ApiService;
};

const QByteArray answer = R"({"online":true,"players":42,"motd":"Zelora","version":"1.21"})";
constexpr int warmup = 20;
constexpr int rounds = 200;

// Waits in an event loop (not by polling) so that the wait itself adds nothing measurable.
QCoro::Task<> fetch(BenchApi *api, QJsonObject *out, QEventLoop *loop)
{
    try {
        *out = co_await api->_get(QStringLiteral("/server/status"));
    } catch (...) {
        out->remove(QStringLiteral("online"));
    }
    loop->quit();
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    const auto n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// A scripted server on its own thread, as a real server would be: the measured thread only
// carries the client.
class ServerThread
{
public:
    explicit ServerThread(int delayMs)
    {
        _anchor = new QObject;
        _anchor->moveToThread(&_thread);
        _thread.start();
        QMetaObject::invokeMethod(
            _anchor,
            [this, delayMs] {
                _server = new ScriptedHttpServer;
                ScriptedAnswer a = ScriptedAnswer::json(200, answer);
                a.headerDelayMs = delayMs;
                _server->script({a});
                _ok = _server->listen();
                _url = _server->baseUrl();
            },
            Qt::BlockingQueuedConnection);
    }
    ~ServerThread()
    {
        QMetaObject::invokeMethod(
            _anchor, [this] { delete _server; }, Qt::BlockingQueuedConnection);
        _anchor->deleteLater();
        _thread.quit();
        _thread.wait();
    }
    bool ok() const { return _ok; }
    QString url() const { return _url; }
    int connections()
    {
        int n = 0;
        QMetaObject::invokeMethod(
            _anchor, [this, &n] { n = _server->connections(); }, Qt::BlockingQueuedConnection);
        return n;
    }

private:
    QThread _thread;
    QObject *_anchor = nullptr;
    ScriptedHttpServer *_server = nullptr;
    bool _ok = false;
    QString _url;
};

struct Run
{
    double bareMs = 0;
    double apiMs = 0;
    int bareConnections = 0;
    int apiConnections = 0;
    int failures = 0;
};

// One run: the two clients take turns request by request, each against its own server, so
// that the machine's load at any moment weighs on both alike.
Run runOnce(int serverDelayMs)
{
    Run run;
    ServerThread bareServer(serverDelayMs), apiServer(serverDelayMs);
    if (!bareServer.ok() || !apiServer.ok()) {
        run.failures = rounds;
        return run;
    }
    QNetworkAccessManager network;
    BenchApi api(apiServer.url());
    QList<double> bareTimes, apiTimes;
    for (int i = 0; i < warmup + rounds; ++i) {
        {
            QNetworkRequest request(QUrl(bareServer.url() + QStringLiteral("/server/status")));
            request.setRawHeader("Authorization", "Bearer bench");
            request.setRawHeader("Content-Type", "application/json; charset=utf-8");
            request.setRawHeader("User-Agent", "ZLRApp");
            QElapsedTimer t;
            t.start();
            QNetworkReply *reply = network.get(request);
            QEventLoop loop;
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            QTimer::singleShot(15000, &loop, &QEventLoop::quit);
            loop.exec();
            // The same result as the service's: the answer's object.
            const bool ok =
                reply->isFinished()
                && QJsonDocument::fromJson(reply->readAll()).object().contains(QStringLiteral("online"));
            const double ms = t.nsecsElapsed() / 1e6;
            reply->deleteLater();
            run.failures += ok ? 0 : 1;
            if (i >= warmup)
                bareTimes << ms;
        }
        {
            QElapsedTimer t;
            t.start();
            QJsonObject out;
            QEventLoop loop;
            QTimer::singleShot(15000, &loop, &QEventLoop::quit);
            auto task = fetch(&api, &out, &loop);
            loop.exec();
            const double ms = t.nsecsElapsed() / 1e6;
            run.failures += out.contains(QStringLiteral("online")) ? 0 : 1;
            if (i >= warmup)
                apiTimes << ms;
        }
    }
    run.bareMs = median(bareTimes);
    run.apiMs = median(apiTimes);
    run.bareConnections = bareServer.connections();
    run.apiConnections = apiServer.connections();
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    FakeIdentityProvider identity;
    identity.token = QStringLiteral("bench");
    PlatformRegistry registry;
    registry.add(QStringLiteral("firebase_auth"), &identity);
    Platform::setRegistry(&registry);

    constexpr int runs = 5;
    int failures = 0;
    int apiConnectionsAtOnce = 0;
    // First the answer at once (the transport's own cost shows most), then a server that takes
    // 2 ms to answer, closer to a real backend.
    for (const int delay : {0, 2}) {
        QList<double> bare, api, ratios;
        int bareConnections = 0, apiConnections = 0;
        for (int i = 0; i < runs; ++i) {
            const Run r = runOnce(delay);
            bare << r.bareMs;
            api << r.apiMs;
            ratios << (r.bareMs > 0 ? r.apiMs / r.bareMs : 0);
            bareConnections = qMax(bareConnections, r.bareConnections);
            apiConnections = qMax(apiConnections, r.apiConnections);
            failures += r.failures;
        }
        if (delay == 0)
            apiConnectionsAtOnce = apiConnections;
        std::printf("server answer delay %d ms: %d runs of %d sequential GETs each (after %d warm-up)\n",
                    delay, runs, rounds, warmup);
        std::printf("  bare QNetworkAccessManager:  median %.3f ms, %d TCP connection(s) per run\n",
                    median(bare), bareConnections);
        std::printf("  ApiService._get:             median %.3f ms, %d TCP connection(s) per run\n",
                    median(api), apiConnections);
        std::printf("  ratio ApiService / bare:     %.3f (median of the runs' ratios; goal <= 1.15)\n",
                    median(ratios));
    }
    Platform::setRegistry(nullptr);
    std::printf("connections used by ApiService: %d (goal 1)\n", apiConnectionsAtOnce);
    std::printf("failed requests: %d\n", failures);
    return failures ? 1 : 0;
}

// 200 sequential GETs to a loopback server through ApiService, against the same through a
// bare QNetworkAccessManager (same headers, answer decoded to its object).
//
// Two figures, from the same program and the same requests:
//  - times: both medians and their ratio, over several runs, the clients taking turns request
//    by request (what a user waits for; it moves with the machine's load);
//  - instructions: the same requests counted under callgrind, the client's instructions per
//    request and their ratio (repeatable on any machine, whatever its load).
// The servers run in child processes, so the measured process carries only the client.
//
//   bench_transport                 both figures (the count needs valgrind on the PATH)
//   bench_transport --times         times only
//   bench_transport --instructions  instructions only
#include "../../tests/unit/transport/FakeIdentityProvider.h"
#include "../../tests/unit/transport/ScriptedHttpServer.h"

#include "platform/Platform.h"
#include "services/ApiService.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <optional>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define VELLIX_HAVE_CALLGRIND 1
#endif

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

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    const auto n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// --- the server, in a child process ------------------------------------------------------

// `--serve <delay ms>`: answers every request after the delay, prints "port <n>", then answers
// "connections" with the number of connections so far; ends when its input closes.
int serve(int delayMs)
{
    ScriptedHttpServer server;
    ScriptedAnswer a = ScriptedAnswer::json(200, answer);
    a.headerDelayMs = delayMs;
    server.script({a});
    if (!server.listen())
        return 1;
    std::printf("port %d\n", QUrl(server.baseUrl()).port());
    std::fflush(stdout);
    QSocketNotifier input(0, QSocketNotifier::Read);
    QFile in;
    in.open(stdin, QIODevice::ReadOnly);
    QObject::connect(&input, &QSocketNotifier::activated, &server, [&] {
        const QByteArray line = in.readLine();
        if (line.isEmpty()) {
            QCoreApplication::quit();
            return;
        }
        if (line.trimmed() == "connections") {
            std::printf("%d\n", server.connections());
            std::fflush(stdout);
        }
    });
    return QCoreApplication::exec();
}

class ServerProcess
{
public:
    explicit ServerProcess(int delayMs)
    {
        _process.setProgram(QCoreApplication::applicationFilePath());
        _process.setArguments({QStringLiteral("--serve"), QString::number(delayMs)});
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process.start();
        const QByteArray line = readLine();
        if (line.startsWith("port "))
            _url = QStringLiteral("http://127.0.0.1:") + QString::fromLatin1(line.mid(5));
    }
    ~ServerProcess()
    {
        _process.closeWriteChannel();
        if (!_process.waitForFinished(5000))
            _process.kill();
        _process.waitForFinished(1000);
    }
    bool ok() const { return !_url.isEmpty(); }
    QString url() const { return _url; }
    int connections()
    {
        _process.write("connections\n");
        return readLine().toInt();
    }

private:
    QByteArray readLine()
    {
        while (!_process.canReadLine())
            if (!_process.waitForReadyRead(10000))
                return {};
        return _process.readLine().trimmed();
    }

    QProcess _process;
    QString _url;
};

// --- one request of each client ----------------------------------------------------------

// Both wait in an event loop (not by polling) so that the wait itself adds nothing measurable,
// and both end with the answer's object.
bool bareRequest(QNetworkAccessManager &network, const QString &baseUrl)
{
    QNetworkRequest request(QUrl(baseUrl + QStringLiteral("/server/status")));
    request.setRawHeader("Authorization", "Bearer bench");
    request.setRawHeader("Content-Type", "application/json; charset=utf-8");
    request.setRawHeader("User-Agent", "ZLRApp");
    QNetworkReply *reply = network.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    loop.exec();
    const bool ok = reply->isFinished()
                    && QJsonDocument::fromJson(reply->readAll()).object().contains(QStringLiteral("online"));
    reply->deleteLater();
    return ok;
}

QCoro::Task<> fetch(BenchApi *api, QJsonObject *out, QEventLoop *loop)
{
    try {
        *out = co_await api->_get(QStringLiteral("/server/status"));
    } catch (...) {
        out->remove(QStringLiteral("online"));
    }
    loop->quit();
}

bool apiRequest(BenchApi &api)
{
    QJsonObject out;
    QEventLoop loop;
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    auto task = fetch(&api, &out, &loop);
    loop.exec();
    return out.contains(QStringLiteral("online"));
}

// --- times -------------------------------------------------------------------------------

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
Run timeOnce(int serverDelayMs)
{
    Run run;
    ServerProcess bareServer(serverDelayMs), apiServer(serverDelayMs);
    if (!bareServer.ok() || !apiServer.ok()) {
        run.failures = rounds;
        return run;
    }
    QNetworkAccessManager network;
    BenchApi api(apiServer.url());
    QList<double> bareTimes, apiTimes;
    for (int i = 0; i < warmup + rounds; ++i) {
        QElapsedTimer t;
        t.start();
        run.failures += bareRequest(network, bareServer.url()) ? 0 : 1;
        const double bareMs = t.nsecsElapsed() / 1e6;
        t.start();
        run.failures += apiRequest(api) ? 0 : 1;
        const double apiMs = t.nsecsElapsed() / 1e6;
        if (i >= warmup) {
            bareTimes << bareMs;
            apiTimes << apiMs;
        }
    }
    run.bareMs = median(bareTimes);
    run.apiMs = median(apiTimes);
    run.bareConnections = bareServer.connections();
    run.apiConnections = apiServer.connections();
    return run;
}

int printTimes()
{
    constexpr int runs = 5;
    int failures = 0;
    int apiConnectionsAtOnce = 0;
    // First the answer at once (the transport's own cost shows most), then a server that takes
    // 2 ms to answer, closer to a real backend.
    for (const int delay : {0, 2}) {
        QList<double> bare, api, ratios;
        int bareConnections = 0, apiConnections = 0;
        for (int i = 0; i < runs; ++i) {
            const Run r = timeOnce(delay);
            bare << r.bareMs;
            api << r.apiMs;
            ratios << (r.bareMs > 0 ? r.apiMs / r.bareMs : 0);
            bareConnections = qMax(bareConnections, r.bareConnections);
            apiConnections = qMax(apiConnections, r.apiConnections);
            failures += r.failures;
        }
        if (delay == 0)
            apiConnectionsAtOnce = apiConnections;
        std::printf(
            "times, server answer delay %d ms: %d runs of %d sequential GETs each (after %d warm-up)\n",
            delay, runs, rounds, warmup);
        std::printf("  bare QNetworkAccessManager:  median %.3f ms, %d TCP connection(s) per run\n",
                    median(bare), bareConnections);
        std::printf("  ApiService._get:             median %.3f ms, %d TCP connection(s) per run\n",
                    median(api), apiConnections);
        std::printf("  ratio ApiService / bare:     %.3f (median of the runs' ratios; moves with the load)\n",
                    median(ratios));
    }
    std::printf("connections used by ApiService: %d (goal 1)\n", apiConnectionsAtOnce);
    return failures;
}

// --- instructions ------------------------------------------------------------------------

// `--count`, run under callgrind by countInstructions(): the same requests, each client in a
// phase of its own between a reset and a dump of the counters. Counting covers every thread
// of this process (Qt carries HTTP on a thread of its own) and no server.
int countPhases()
{
#ifdef VELLIX_HAVE_CALLGRIND
    ServerProcess bareServer(0), apiServer(0);
    if (!bareServer.ok() || !apiServer.ok())
        return rounds;
    QNetworkAccessManager network;
    BenchApi api(apiServer.url());
    int failures = 0;
    for (int i = 0; i < warmup; ++i)
        failures += (bareRequest(network, bareServer.url()) ? 0 : 1) + (apiRequest(api) ? 0 : 1);
    CALLGRIND_ZERO_STATS;
    for (int i = 0; i < rounds; ++i)
        failures += bareRequest(network, bareServer.url()) ? 0 : 1;
    CALLGRIND_DUMP_STATS_AT("bare");
    for (int i = 0; i < rounds; ++i)
        failures += apiRequest(api) ? 0 : 1;
    CALLGRIND_DUMP_STATS_AT("api");
    return failures;
#else
    std::fprintf(stderr, "built without valgrind/callgrind.h\n");
    return 1;
#endif
}

// The counted instructions of the dump named `phase`, or nothing.
std::optional<double> dumpedInstructions(const QDir &dir, const char *phase)
{
    const QRegularExpression totals(QStringLiteral("^(?:totals|summary): (\\d+)"),
                                    QRegularExpression::MultilineOption);
    for (const QString &name : dir.entryList(QDir::Files)) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        if (!text.contains(QStringLiteral("Client Request: ") + QLatin1String(phase) + QLatin1Char('\n')))
            continue;
        const auto m = totals.match(text);
        if (m.hasMatch())
            return m.captured(1).toDouble();
    }
    return std::nullopt;
}

int printInstructions()
{
    const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
    if (valgrind.isEmpty()) {
        std::printf("instructions: valgrind not found, not counted\n");
        return 0;
    }
    QTemporaryDir dir;
    QProcess run;
    run.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    run.start(valgrind, {QStringLiteral("--tool=callgrind"), QStringLiteral("--quiet"),
                         QStringLiteral("--callgrind-out-file=") + dir.filePath(QStringLiteral("counts")),
                         QCoreApplication::applicationFilePath(), QStringLiteral("--count")});
    if (!run.waitForFinished(20 * 60 * 1000) || run.exitCode() != 0) {
        std::printf("instructions: the counted run failed (exit %d)\n", run.exitCode());
        std::fprintf(stderr, "%s", run.readAllStandardError().constData());
        return 1;
    }
    const auto bare = dumpedInstructions(QDir(dir.path()), "bare");
    const auto api = dumpedInstructions(QDir(dir.path()), "api");
    if (!bare || !api || *bare <= 0) {
        std::printf("instructions: no counts in the callgrind output\n");
        return 1;
    }
    std::printf(
        "instructions under callgrind: %d sequential GETs per client (after %d warm-up), answer at once\n",
        rounds, warmup);
    std::printf("  bare QNetworkAccessManager:  %.0f instructions per request\n", *bare / rounds);
    std::printf("  ApiService._get:             %.0f instructions per request\n", *api / rounds);
    std::printf("  ratio ApiService / bare:     %.3f (goal <= 1.15)\n", *api / *bare);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("--serve"))
        return serve(args.value(1).toInt());

    FakeIdentityProvider identity;
    identity.token = QStringLiteral("bench");
    PlatformRegistry registry;
    registry.add(QStringLiteral("firebase_auth"), &identity);
    Platform::setRegistry(&registry);

    int failures = 0;
    if (args.value(0) == QLatin1String("--count")) {
        failures = countPhases();
    } else {
        if (!args.contains(QStringLiteral("--instructions")))
            failures += printTimes();
        if (!args.contains(QStringLiteral("--times")))
            failures += printInstructions();
        std::printf("failures: %d\n", failures);
    }
    Platform::setRegistry(nullptr);
    return failures ? 1 : 0;
}

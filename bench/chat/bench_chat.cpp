// What a conversation costs while nothing happens in it, and how a long one scrolls.
//
// Polls: a devserver started by this program on a free loopback port with an empty database,
// two players with game accounts, 50 messages between them. The conversation screen loads its
// window once; then every poll of the unchanged conversation is counted at the screen's network
// access manager: requests per poll and the reply body's size (its Content-Length). Then
// `--polls` idle polls (after 200 for warm-up) and the process's resident set before and after.
// The ID tokens are made here in the Auth Emulator's unsigned form, which the devserver takes
// for a `demo-` project, so no emulator is needed.
//
// Scrolling: 200 long Japanese messages over several days in the conversation view at 1280x720
// under the software renderer, scrolled from the oldest to the newest by a fixed number of
// pixels per frame, against a bare ListView of plain rows with the same heights, spacing and
// margins, taking turns. A frame's time is the interval between consecutive frames (the next
// step is made as soon as a frame is out, with no idle wait before an update).
//
//   bench_chat [--polls <n, 1000>] [--step <pixels per frame, 16>] [--rounds <n, 3>]
#include "BenchSupport.h"
#include "InstalledTheme.h"
#include "TaskRunner.h"

#include "screens/ChatRoomScreen.h"
#include "services/ApiService.h"
#include "services/MinecraftSkinService.h"
#include "theme/Fonts.h"
#include "utils/AppPaths.h"
#include "widgets/ChatViewModel.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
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
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

using namespace BenchSupport;

constexpr int scrollMessages = 200;
constexpr int warmUpPolls = 200;
constexpr double goalRatio = 1.5;
constexpr qint64 goalBodyBytes = 100;
constexpr double goalRssKiB = 1024;

QStringList warnings;

void collectWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        warnings << message;
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

// --- the devserver ---------------------------------------------------------------------------

struct Player
{
    QString uid;
    std::unique_ptr<ApiService> api;
    QString mcUuid;
};

bool makePlayer(Devserver &server, Player &p, const QString &uid, const QString &name)
{
    p.uid = uid;
    p.api = std::make_unique<ApiService>(server.base());
    const QString token = emulatorToken(uid);
    p.api->setIdTokenSource([token] { return fixedToken(token); });
    const auto code =
        server.request("POST", QStringLiteral("/dev/link-codes"), {{QStringLiteral("mc_name"), name}});
    auto linked = runTask(
        p.api->linkMinecraft(code.second.value(QStringLiteral("code")).toString(), QStringLiteral("main")));
    auto me = runTask(p.api->getMe());
    if (linked.error || !me.value || !me.value->minecraftMain)
        return false;
    p.mcUuid = me.value->minecraftMain->mcUuid;
    return true;
}

// --- frames ----------------------------------------------------------------------------------

QQuickItem *findNamed(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findNamed(child, name))
            return found;
    return nullptr;
}

// 200 long Japanese messages, both sides, a few a day over the last weeks; newest first.
QList<ChatViewMessage> longConversation()
{
    const QStringList sentences{
        QStringLiteral("昨日の夜に拠点の北側を探索していたら、大きな村と古い廃坑を見つけました。"),
        QStringLiteral("週末にみんなで遠征するなら、食料とたいまつを多めに用意しておいてください。"),
        QStringLiteral("ダイヤモンドが十二個集まったので、新しいツルハシとよろいを作ろうと思います。"),
        QStringLiteral("交易所の村人の取引内容が更新されていたので、エメラルドで本を買っておきました。"),
        QStringLiteral("ネザーへのゲートは拠点の地下に移しました。溶岩に気をつけて通ってくださいね。"),
    };
    QList<ChatViewMessage> out;
    const QDateTime start = QDateTime::currentDateTime().addDays(-30);
    for (int i = 0; i < scrollMessages; ++i) {
        QString text;
        for (int s = 0; s < 2 + i % 4; ++s)
            text += sentences[(i + s) % sentences.size()];
        out.prepend(ChatViewMessage{i + 1, i % 3 == 0, text, start.addSecs(qint64(i) * 3 * 3600 + 600)});
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("QT_QPA_UPDATE_IDLE_TIME"))
        qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);

    int idlePolls = 1000;
    double step = 16;
    int rounds = 3;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--polls"))
            idlePolls = args[++i].toInt();
        else if (args[i] == QLatin1String("--step"))
            step = args[++i].toDouble();
        else if (args[i] == QLatin1String("--rounds"))
            rounds = args[++i].toInt();
    }
    if (idlePolls < 1 || step <= 0 || rounds < 1) {
        std::fprintf(stderr, "usage: bench_chat [--polls <n>] [--step <pixels per frame>] [--rounds <n>]\n");
        return 2;
    }
    qInstallMessageHandler(collectWarnings);
    int failures = 0;

    // --- polls of an unchanged conversation ---
    QTemporaryDir stateDir;
    Devserver server;
    if (!server.start(QStringLiteral(VELLIX_DEVSERVER), stateDir.path())) {
        std::fprintf(stderr, "the devserver did not start\n");
        return 1;
    }
    Player me, peer;
    if (!makePlayer(server, me, QStringLiteral("bench-me"), QStringLiteral("BenchMe"))
        || !makePlayer(server, peer, QStringLiteral("bench-peer"), QStringLiteral("BenchPeer"))) {
        std::fprintf(stderr, "the players could not be set up\n");
        return 1;
    }
    for (int i = 0; i < 50; ++i) {
        Player &from = i % 2 ? me : peer;
        Player &to = i % 2 ? peer : me;
        server.request("POST", QStringLiteral("/dev/accounts/%1/chat-messages").arg(from.uid),
                       {{QStringLiteral("to_mc_uuid"), to.mcUuid},
                        {QStringLiteral("body"), QStringLiteral("メッセージ %1").arg(i + 1)}});
    }

    int requests = 0;
    qint64 lastBody = -1;
    QObject::connect(me.api->network(), &QNetworkAccessManager::finished, [&](QNetworkReply *reply) {
        ++requests;
        lastBody = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    });
    ChatRoomScreen room;
    room.useAccount(me.api.get(), nullptr);
    room.setPeerUuid(peer.mcUuid);
    (void)runTask(done(room.load()));
    std::printf("window loaded: %lld messages, fingerprint %s\n", qlonglong(room.window().size()),
                qPrintable(room.knownFingerprint().value_or(QStringLiteral("none"))));
    auto direct =
        runTask(me.api->getChatMessages(peer.mcUuid, room.windowStartId(), room.knownFingerprint()));
    const bool unchanged = direct.value && std::holds_alternative<ChatUnchanged>(*direct.value);

    int minPerPoll = INT_MAX, maxPerPoll = 0;
    qint64 maxBody = 0;
    const auto poll = [&] {
        const int before = requests;
        (void)runTask(done(room.load()));
        minPerPoll = std::min(minPerPoll, requests - before);
        maxPerPoll = std::max(maxPerPoll, requests - before);
        maxBody = std::max(maxBody, lastBody);
    };
    for (int i = 0; i < warmUpPolls; ++i)
        poll();
    const double rssBefore = rssKiB();
    QElapsedTimer pollClock;
    pollClock.start();
    for (int i = 0; i < idlePolls; ++i)
        poll();
    const double pollMs = pollClock.nsecsElapsed() / 1e6;
    const double rssAfter = rssKiB();
    const double grown = rssAfter - rssBefore;
    std::printf("unchanged conversation: answer %s; requests per poll %d to %d (goal exactly 1)%s; "
                "reply body at most %lld bytes (goal < %lld)%s\n",
                unchanged ? "\"unchanged\"" : "NOT \"unchanged\"", minPerPoll, maxPerPoll,
                minPerPoll == 1 && maxPerPoll == 1 ? "" : "  MISSED", qlonglong(maxBody),
                qlonglong(goalBodyBytes), maxBody < goalBodyBytes && maxBody >= 0 ? "" : "  MISSED");
    std::printf(
        "%d idle polls after %d for warm-up: %.2f ms a poll; RSS %.0f KiB -> %.0f KiB, grown %.0f KiB "
        "(goal < %.0f)%s\n",
        idlePolls, warmUpPolls, pollMs / idlePolls, rssBefore, rssAfter, grown, goalRssKiB,
        grown < goalRssKiB ? "" : "  MISSED");
    if (!unchanged || minPerPoll != 1 || maxPerPoll != 1 || maxBody >= goalBodyBytes || grown >= goalRssKiB)
        ++failures;

    // --- scrolling a long conversation ---
    AppPaths::setAssetsDir(QStringLiteral(VELLIX_OUTPUT_DIR "/data/assets"));
    Fonts::load();
    InstalledTheme theme(ThemeProvider::ThemeMode::Light);
    // Heads come from loopback, where nothing answers: the view shows its placeholders.
    MinecraftSkinService::setServiceBase(QStringLiteral("http://127.0.0.1:1"));
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));

    ChatViewModel messages;
    messages.setMessages(longConversation());
    ChatInput input;
    QList<double> heights;
    double spacing = 0, topMargin = 0, bottomMargin = 0;
    QList<double> chatP95, baseP95;
    for (int k = 0; k < rounds; ++k) {
        {
            auto view = show(engine, QStringLiteral("ChatScroll.qml"),
                             {{QStringLiteral("messages"), QVariant::fromValue(&messages)},
                              {QStringLiteral("input"), QVariant::fromValue(&input)}});
            QQuickItem *list = view ? findNamed(view->rootObject(), QStringLiteral("chatList")) : nullptr;
            if (!list) {
                std::fprintf(stderr, "the conversation view did not show\n");
                return 1;
            }
            bool stalled = false;
            const QList<double> frames = scroll(view.get(), list, step, &stalled);
            chatP95 << percentile(frames, 95);
            std::printf("conversation view, run %d: %lld frames, interval p50 %.2f p95 %.2f p99 %.2f ms%s\n",
                        k + 1, qlonglong(frames.size()), percentile(frames, 50), percentile(frames, 95),
                        percentile(frames, 99), stalled ? "  STALLED" : "");
            failures += stalled;
            if (heights.isEmpty()) {
                // Rows in model order, as the baseline lays them out from its top.
                for (int i = 0; i < messages.rowCount(); ++i) {
                    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, i), Q_ARG(int, 1));
                    QQuickItem *item = nullptr;
                    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item),
                                              Q_ARG(int, i));
                    heights.prepend(item ? item->height() : 0);
                }
                spacing = prop(list, "spacing");
                topMargin = prop(list, "topMargin");
                bottomMargin = prop(list, "bottomMargin");
            }
        }
        QVariantList rows;
        for (double h : heights)
            rows << h;
        auto base = show(engine, QStringLiteral("PlainRows.qml"),
                         {{QStringLiteral("heights"), rows},
                          {QStringLiteral("rowSpacing"), spacing},
                          {QStringLiteral("listTopMargin"), topMargin},
                          {QStringLiteral("listBottomMargin"), bottomMargin}});
        QQuickItem *list = base ? findNamed(base->rootObject(), QStringLiteral("scroller")) : nullptr;
        if (!list) {
            std::fprintf(stderr, "the baseline did not show\n");
            return 1;
        }
        bool stalled = false;
        const QList<double> frames = scroll(base.get(), list, step, &stalled);
        baseP95 << percentile(frames, 95);
        std::printf("plain rows baseline, run %d: %lld frames, interval p50 %.2f p95 %.2f p99 %.2f ms%s\n",
                    k + 1, qlonglong(frames.size()), percentile(frames, 50), percentile(frames, 95),
                    percentile(frames, 99), stalled ? "  STALLED" : "");
        failures += stalled;
    }
    const double ratio = median(baseP95) > 0 ? median(chatP95) / median(baseP95) : 0;
    std::printf("%d messages, rows %.0f to %.0f px high: frame interval p95 %.2f ms vs plain rows %.2f ms "
                "(medians of %d runs): ratio %.2f (goal <= %.1f)%s\n",
                scrollMessages, heights.isEmpty() ? 0 : *std::min_element(heights.cbegin(), heights.cend()),
                heights.isEmpty() ? 0 : *std::max_element(heights.cbegin(), heights.cend()), median(chatP95),
                median(baseP95), rounds, ratio, goalRatio, ratio <= goalRatio ? "" : "  MISSED");
    if (ratio > goalRatio || heights.contains(0))
        ++failures;
    if (!warnings.isEmpty()) {
        std::printf("warnings: %lld (see stderr)\n", qlonglong(warnings.size()));
        ++failures;
    }
    MinecraftSkinService::setServiceBase({});
    return failures ? 1 : 0;
}

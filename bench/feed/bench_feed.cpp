// What the album costs with many large pictures.
//
// A devserver started by this program on a free loopback port with an empty database and one
// player with a game account. `--posts` posts (200) with four 2000x1500 JPEGs each are made
// through the backend client. The album screen then shows everyone's posts at 1280x720 under
// the software renderer and is scrolled to its end (loading every page and downloading every
// picture once), then again from the top, `--step` pixels a frame, taking turns with a bare
// ListView of plain rows with the same heights. A frame's time is the interval between
// consecutive frames (the next step is made as soon as a frame is out).
//
// Figures: the p95 frame interval of the second and later passes against the baseline's; the
// peak resident set while scrolling above the figure with the first page shown (the kernel's
// high-water mark, reset before the passes); the pictures the devserver served during the
// later passes (its request log). Then four pictures of about 8 MB each are posted and the
// peak resident set during the upload is compared with the figure before it.
//
//   bench_feed [--posts <n, 200>] [--step <pixels per frame, 24>] [--rounds <n, 3>]
#include "BenchSupport.h"
#include "InstalledTheme.h"
#include "TaskRunner.h"

#include "services/ApiService.h"
#include "services/ImageCache.h"
#include "services/MinecraftSkinService.h"
#include "theme/Fonts.h"
#include "utils/AppPaths.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QRandomGenerator>
#include <QSGRendererInterface>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numeric>

namespace {

using namespace BenchSupport;

constexpr QSize pictureSize(2000, 1500);
constexpr double goalRatio = 1.5;
constexpr double goalScrollMiB = 120;
constexpr double goalUploadMiB = 16;
constexpr qint64 uploadBytes = 8 * 1000 * 1000;

QStringList warnings;

void collectWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        warnings << message;
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

// --- pictures --------------------------------------------------------------------------------

// A photo-like picture: a sky gradient, hills and a few shapes; JPEG of a few hundred KB.
QString writeScene(const QString &path, int seed)
{
    QImage image(pictureSize, QImage::Format_RGB32);
    QPainter p(&image);
    QRandomGenerator random{quint32(seed) * 7919u + 1u};
    QLinearGradient sky(0, 0, 0, pictureSize.height());
    sky.setColorAt(0, QColor::fromHsv(int(random.bounded(360)), 120, 240));
    sky.setColorAt(1, QColor::fromHsv(int(random.bounded(360)), 60, 200));
    p.fillRect(image.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 40; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromHsv(int(random.bounded(360)), 160, 80 + int(random.bounded(160))));
        const int r = 40 + int(random.bounded(300));
        p.drawEllipse(
            QPoint(int(random.bounded(pictureSize.width())), int(random.bounded(pictureSize.height()))), r,
            r / 2);
    }
    p.end();
    return image.save(path, "JPEG", 85) ? path : QString();
}

// Noise in a JPEG of about `bytes`: what a camera's large file costs to send.
QString writeLargeJpeg(const QString &path, qint64 bytes, int seed)
{
    QRandomGenerator random{quint32(seed)};
    int width = 2400;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int height = width * 3 / 4;
        QImage image(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < width; ++x)
                line[x] = random.generate() | 0xff000000u;
        }
        if (!image.save(path, "JPEG", 92))
            return {};
        const qint64 size = QFileInfo(path).size();
        if (size > bytes * 95 / 100 && size < bytes * 110 / 100)
            return path;
        width = int(width * std::sqrt(double(bytes) / double(size)));
    }
    return {};
}

// --- frames ----------------------------------------------------------------------------------

// The feed's list: the first ListView below `root`.
QQuickItem *findList(QQuickItem *root)
{
    if (!root)
        return nullptr;
    if (root->inherits("QQuickListView"))
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findList(child))
            return found;
    return nullptr;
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

    int posts = 200;
    double step = 24;
    int rounds = 3;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--posts"))
            posts = args[++i].toInt();
        else if (args[i] == QLatin1String("--step"))
            step = args[++i].toDouble();
        else if (args[i] == QLatin1String("--rounds"))
            rounds = args[++i].toInt();
    }
    if (posts < 1 || step <= 0 || rounds < 1) {
        std::fprintf(stderr, "usage: bench_feed [--posts <n>] [--step <pixels per frame>] [--rounds <n>]\n");
        return 2;
    }
    qInstallMessageHandler(collectWarnings);
    int failures = 0;

    QTemporaryDir stateDir;
    Devserver server;
    if (!server.start(QStringLiteral(VELLIX_DEVSERVER), stateDir.path(), true)) {
        std::fprintf(stderr, "the devserver did not start\n");
        return 1;
    }
    ApiService api(server.base());
    const QString token = emulatorToken(QStringLiteral("bench-poster"));
    api.setIdTokenSource([token] { return fixedToken(token); });
    ApiService::setInstance(&api);
    {
        const auto code = server.request("POST", QStringLiteral("/dev/link-codes"),
                                         {{QStringLiteral("mc_name"), QStringLiteral("BenchPoster")}});
        auto linked = runTask(
            api.linkMinecraft(code.second.value(QStringLiteral("code")).toString(), QStringLiteral("main")));
        if (linked.error) {
            std::fprintf(stderr, "the player could not be linked\n");
            return 1;
        }
    }

    // --- the posts ---
    QStringList scenes;
    for (int i = 0; i < 8; ++i) {
        scenes << writeScene(stateDir.filePath(QStringLiteral("scene%1.jpg").arg(i)), i);
        if (scenes.last().isEmpty()) {
            std::fprintf(stderr, "a picture could not be written\n");
            return 1;
        }
    }
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < posts; ++i) {
        const QStringList four{scenes[i % 8], scenes[(i + 3) % 8], scenes[(i + 5) % 8], scenes[(i + 6) % 8]};
        auto made = runTask(
            done(api.createPost(QStringLiteral("投稿 %1: 今日の拠点の様子です。").arg(i + 1), four)), 30000);
        if (made.error || !made.finished) {
            std::fprintf(stderr, "post %d could not be made\n", i + 1);
            return 1;
        }
    }
    std::printf(
        "%d posts with 4 pictures of %dx%d (%lld KB on average) made in %.1f s\n", posts, pictureSize.width(),
        pictureSize.height(),
        qlonglong(std::accumulate(scenes.cbegin(), scenes.cend(), qint64(0),
                                  [](qint64 sum, const QString &f) { return sum + QFileInfo(f).size(); })
                  / scenes.size() / 1000),
        clock.nsecsElapsed() / 1e9);

    // --- scrolling ---
    AppPaths::setAssetsDir(QStringLiteral(VELLIX_OUTPUT_DIR "/data/assets"));
    Fonts::load();
    InstalledTheme theme(ThemeProvider::ThemeMode::Light);
    MinecraftSkinService::setServiceBase(QStringLiteral("http://127.0.0.1:1"));
    ImageCache::instance()->setRootDir(stateDir.filePath(QStringLiteral("images")));
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    ImageCache::installProvider(&engine);

    auto view = show(engine, QStringLiteral("FeedScroll.qml"), {});
    QQuickItem *list = view ? findList(view->rootObject()) : nullptr;
    if (!list) {
        std::fprintf(stderr, "the album did not show\n");
        return 1;
    }
    if (!QTest::qWaitFor([list] { return list->property("count").toInt() > 0; }, 20000)) {
        std::fprintf(stderr, "the first page did not come\n");
        return 1;
    }
    // The first page with its pictures on view: the idle figure.
    QTest::qWait(3000);
    const double idleKiB = rssKiB();
    if (!resetPeak())
        std::printf("the peak resident set cannot be reset here: peaks include the set-up\n");

    // The first pass loads every page and downloads every picture.
    clock.restart();
    bool stalled = false;
    for (int pass = 0;
         pass < 100 && (list->property("count").toInt() < posts || prop(list, "contentY") < endOf(list) - 1);
         ++pass) {
        (void)scroll(view.get(), list, step * 4, &stalled);
        QTest::qWait(300);
        if (list->property("count").toInt() >= posts)
            (void)QTest::qWaitFor([&] { return server.countInLog("GET /post-images/") >= posts * 4; }, 1000);
    }
    const int afterFirst = server.countInLog("GET /post-images/");
    std::printf("first pass: %d posts listed, %d pictures served, %.1f s\n", list->property("count").toInt(),
                afterFirst, clock.nsecsElapsed() / 1e9);
    if (list->property("count").toInt() < posts)
        ++failures;

    QList<double> heights;
    double spacing = prop(list, "spacing"), topMargin = prop(list, "topMargin"),
           bottomMargin = prop(list, "bottomMargin");
    QList<double> feedP95, baseP95;
    QVariantList rows;
    for (int k = 0; k < rounds; ++k) {
        view->show();
        waitForFrame(view.get());
        const QList<double> frames = scroll(view.get(), list, step, &stalled);
        feedP95 << percentile(frames, 95);
        std::printf("album, pass %d: %lld frames, interval p50 %.2f p95 %.2f p99 %.2f ms%s\n", k + 2,
                    qlonglong(frames.size()), percentile(frames, 50), percentile(frames, 95),
                    percentile(frames, 99), stalled ? "  STALLED" : "");
        if (heights.isEmpty()) {
            for (int i = 0; i < list->property("count").toInt(); ++i) {
                QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, i), Q_ARG(int, 1));
                QQuickItem *item = nullptr;
                QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item),
                                          Q_ARG(int, i));
                heights << (item ? item->height() : 0);
                rows << heights.last();
            }
        }
        view->hide();
        auto base = show(engine, QStringLiteral("PlainRows.qml"),
                         {{QStringLiteral("heights"), rows},
                          {QStringLiteral("rowSpacing"), spacing},
                          {QStringLiteral("listTopMargin"), topMargin},
                          {QStringLiteral("listBottomMargin"), bottomMargin}});
        QQuickItem *plain = base ? findList(base->rootObject()) : nullptr;
        if (!plain) {
            std::fprintf(stderr, "the baseline did not show\n");
            return 1;
        }
        const QList<double> baseFrames = scroll(base.get(), plain, step, &stalled);
        baseP95 << percentile(baseFrames, 95);
        std::printf("plain rows, pass %d: %lld frames, interval p50 %.2f p95 %.2f p99 %.2f ms%s\n", k + 2,
                    qlonglong(baseFrames.size()), percentile(baseFrames, 50), percentile(baseFrames, 95),
                    percentile(baseFrames, 99), stalled ? "  STALLED" : "");
    }
    failures += stalled;
    const int later = server.countInLog("GET /post-images/") - afterFirst;
    const double peakMiB = (peakKiB() - idleKiB) / 1024.0;
    const double ratio = median(baseP95) > 0 ? median(feedP95) / median(baseP95) : 0;
    std::printf("%d posts, cards %.0f to %.0f px high: frame interval p95 %.2f ms vs plain rows %.2f ms "
                "(medians of %d passes): ratio %.2f (goal <= %.1f)%s\n",
                posts, heights.isEmpty() ? 0 : *std::min_element(heights.cbegin(), heights.cend()),
                heights.isEmpty() ? 0 : *std::max_element(heights.cbegin(), heights.cend()), median(feedP95),
                median(baseP95), rounds, ratio, goalRatio, ratio <= goalRatio ? "" : "  MISSED");
    std::printf("resident set: %.1f MiB idle with the first page; peak while scrolling %.1f MiB above it "
                "(goal < %.0f)%s\n",
                idleKiB / 1024.0, peakMiB, goalScrollMiB, peakMiB < goalScrollMiB ? "" : "  MISSED");
    std::printf("pictures served during the later passes: %d (goal 0)%s\n", later,
                later == 0 ? "" : "  MISSED");
    if (ratio > goalRatio || heights.contains(0))
        ++failures;
    if (peakMiB >= goalScrollMiB)
        ++failures;
    if (later != 0)
        ++failures;
    view.reset();

    // --- uploading four large pictures ---
    QStringList large;
    for (int i = 0; i < 4; ++i) {
        large << writeLargeJpeg(stateDir.filePath(QStringLiteral("large%1.jpg").arg(i)), uploadBytes,
                                100 + i);
        if (large.last().isEmpty()) {
            std::fprintf(stderr, "a large picture could not be written\n");
            return 1;
        }
    }
    qint64 largeBytes = 0;
    for (const QString &f : large)
        largeBytes += QFileInfo(f).size();
    // One upload first, so the connection and buffers exist before the measured one.
    (void)runTask(done(api.createPost(QStringLiteral("warm-up"), {scenes.first()})), 30000);
    QTest::qWait(200);
    const double beforeUpload = rssKiB();
    resetPeak();
    clock.restart();
    auto uploaded = runTask(done(api.createPost(QStringLiteral("大きな写真"), large)), 60000);
    const double uploadMiB = (peakKiB() - beforeUpload) / 1024.0;
    std::printf(
        "upload of 4 pictures, %.1f MB in all, in %.2f s%s: peak resident set %.1f MiB above the figure "
        "before (goal < %.0f)%s\n",
        largeBytes / 1e6, clock.nsecsElapsed() / 1e9, uploaded.error ? " FAILED" : "", uploadMiB,
        goalUploadMiB, uploadMiB < goalUploadMiB ? "" : "  MISSED");
    if (uploaded.error || uploadMiB >= goalUploadMiB)
        ++failures;

    if (!warnings.isEmpty()) {
        std::printf("warnings: %lld (see stderr)\n", qlonglong(warnings.size()));
        ++failures;
    }
    MinecraftSkinService::setServiceBase({});
    ApiService::setInstance(nullptr);
    return failures ? 1 : 0;
}

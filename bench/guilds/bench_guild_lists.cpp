// Scrolling the guild views against a bare ListView, and where the member heads come from on a
// second visit.
//
// Three views at 1280x720 under the software renderer, each scrolled from top to bottom by a
// fixed number of pixels per frame:
//  - the own-guild view with 300 members, in a Flickable as the guild section holds it;
//  - the public guild list with 500 guilds, a third of them with an icon;
//  - for each, a bare ListView of plain rows (Rectangle + Text) with the same rows, row heights
//    and content height.
// Each guild view is shown once with empty picture caches (the first visit), then again in a
// new window after the last one was destroyed (later visits), taking turns with its baseline.
// Pictures come from a loopback server in this process that counts what it is asked for; the
// heads go through the app's head cache, so a second visit should ask for none. The own-guild
// view is scrolled once every head has settled (its rows, and so its heads, are all made when
// it is shown); the list is scrolled at once, its icons loading on the way.
//
// Per frame, two times: the interval between consecutive frames (the next scroll step is made
// as soon as a frame is out, and the platform's idle wait before an update is set to 0, so the
// interval is what one frame costs the GUI thread: step, delegates, polish, sync, render) and,
// within it, synchronisation plus rendering (beforeSynchronizing to frameSwapped). The basic
// render loop does everything on the GUI thread, so nothing is hidden on another one.
//
//   bench_guild_lists [--step <pixels per frame, 16>] [--rounds <later visits, 3>] [--shots <dir>]
// --shots saves what each window shows at the end of its run.
#include "../../tests/unit/transport/ScriptedHttpServer.h"
#include "BenchSupport.h"
#include "InstalledTheme.h"

#include "models/Guild.h"
#include "services/ImageCache.h"
#include "services/MinecraftSkinService.h"
#include "theme/Fonts.h"
#include "utils/AppPaths.h"
#include "widgets/GuildViews.h"
#include "widgets/RoundedImage.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

using BenchSupport::median;
using BenchSupport::percentile;
using BenchSupport::prop;
using BenchSupport::waitForFrame;

constexpr QSize windowSize(1280, 720);
constexpr int memberCount = 300;
constexpr int guildCount = 500;
constexpr double smoothFrameMs = 1000.0 / 60;
constexpr double goalRatio = 1.5;

// --- what the process reports ----------------------------------------------------------------

double rssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

QStringList warnings;

void collectWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        warnings << message;
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

// --- pictures on loopback --------------------------------------------------------------------

QByteArray png(int side, QColor color, int variant)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(color);
    QPainter p(&image);
    p.fillRect(side / 8 + variant % 4 * side / 16, side / 4, side / 2, side / 3, color.darker(160));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Heads under /avatar/<uuid>/128 and guild icons under /icons/<id>.png, each request counted.
// The server has a thread of its own, so serving is not part of the frames measured; a dozen
// pictures of each kind are encoded once and handed out in turn.
class PictureServer
{
public:
    ~PictureServer()
    {
        if (_anchor)
            QMetaObject::invokeMethod(
                _anchor,
                [this] {
                    delete _server;
                    delete _anchor;
                },
                Qt::BlockingQueuedConnection);
        _thread.quit();
        _thread.wait();
    }

    bool start()
    {
        for (int i = 0; i < 12; ++i) {
            const QColor color = QColor::fromHsv(i * 30, 140, 200);
            _headPictures << png(128, color, i);
            _iconPictures << png(256, color.lighter(120), i);
        }
        _thread.start();
        _anchor = new QObject;
        _anchor->moveToThread(&_thread);
        bool listening = false;
        QMetaObject::invokeMethod(
            _anchor,
            [this, &listening] {
                _server = new ScriptedHttpServer;
                _server->setHandler([this](const ScriptedRequest &r) { return answer(r); });
                listening = _server->listen();
                _baseUrl = _server->baseUrl();
            },
            Qt::BlockingQueuedConnection);
        return listening;
    }
    QString baseUrl() const { return _baseUrl; }
    int heads() const { return _heads.loadAcquire(); }
    int icons() const { return _icons.loadAcquire(); }
    int distinctIcons() const
    {
        QMutexLocker lock(&_mutex);
        return int(_iconTargets.size());
    }

private:
    ScriptedAnswer answer(const ScriptedRequest &r)
    {
        ScriptedAnswer a = ScriptedAnswer::json(200, {});
        a.contentType = "image/png";
        if (r.target.startsWith("/avatar/")) {
            a.body = _headPictures[_heads.fetchAndAddOrdered(1) % _headPictures.size()];
        } else if (r.target.startsWith("/icons/")) {
            a.body = _iconPictures[_icons.fetchAndAddOrdered(1) % _iconPictures.size()];
            QMutexLocker lock(&_mutex);
            _iconTargets.insert(r.target);
        } else {
            a.status = 404;
        }
        return a;
    }

    QThread _thread;
    QObject *_anchor = nullptr;
    ScriptedHttpServer *_server = nullptr;
    QString _baseUrl;
    QList<QByteArray> _headPictures, _iconPictures;
    QAtomicInt _heads, _icons;
    mutable QMutex _mutex;
    QSet<QByteArray> _iconTargets;
};

// --- the data the views are given ------------------------------------------------------------

QVariantMap ownGuild(const QString &pictures)
{
    QJsonArray members;
    for (int i = 0; i < memberCount; ++i) {
        const QString name = QStringLiteral("Player_%1").arg(i, 3, 10, QLatin1Char('0'));
        const QString role = i == 0   ? QStringLiteral("master")
                             : i <= 5 ? QStringLiteral("officer")
                                      : QStringLiteral("member");
        members.append(QJsonObject{
            {QStringLiteral("account_id"), i + 1},
            {QStringLiteral("mc_name"), name},
            {QStringLiteral("mc_uuid"), QUuid::createUuidV5(QUuid(), name).toString(QUuid::WithoutBraces)},
            {QStringLiteral("role"), role},
        });
    }
    const QJsonObject json{
        {QStringLiteral("id"), 5},
        {QStringLiteral("name"), QStringLiteral("黒猫商会")},
        {QStringLiteral("detail"), QStringLiteral("採掘と交易のギルド。週末はみんなで遠征します。")},
        {QStringLiteral("icon_url"), pictures + QStringLiteral("/icons/own.png")},
        {QStringLiteral("visibility"), QStringLiteral("public")},
        {QStringLiteral("max_members"), memberCount},
        {QStringLiteral("member_count"), memberCount},
        {QStringLiteral("board"),
         QStringLiteral("# ようこそ\n**毎週土曜** 21時に集合。\n\n- 採掘\n- 交易\n- 建築")},
        {QStringLiteral("scores"), QJsonObject{{QStringLiteral("total"), 72.6},
                                               {QStringLiteral("size"), 150},
                                               {QStringLiteral("safety"), 88},
                                               {QStringLiteral("activity"), 72.6},
                                               {QStringLiteral("history"), 40},
                                               {QStringLiteral("economy"), 12}}},
        {QStringLiteral("members"), members},
    };
    return GuildViews::guild(Guild::fromJson(json));
}

QVariantList guildCards(const QString &pictures)
{
    QVariantList cards;
    for (int i = 0; i < guildCount; ++i) {
        QJsonObject json{
            {QStringLiteral("id"), i + 1},
            {QStringLiteral("name"), QStringLiteral("ギルド %1").arg(i + 1)},
            {QStringLiteral("member_count"), 3 + i * 7 % 60},
        };
        // Most guilds describe themselves; the few that do not have a shorter card.
        if (i % 5 != 4)
            json.insert(QStringLiteral("detail"),
                        QStringLiteral("建築と交易のギルドです。初心者歓迎、毎週末に集まります。"));
        if (i % 3 == 0)
            json.insert(QStringLiteral("icon_url"), pictures + QStringLiteral("/icons/%1.png").arg(i + 1));
        cards << GuildViews::card(Guild::fromJson(json));
    }
    return cards;
}

// --- frames ----------------------------------------------------------------------------------

struct Frames
{
    QList<double> intervals; // ms between consecutive frames
    QList<double> renders;   // ms from beforeSynchronizing to frameSwapped
    double distance = 0;     // pixels scrolled, top to bottom
    bool stalled = false;
};

// From the top to the bottom of `flick` (a Flickable or a ListView), `step` pixels per frame.
// Each frame's swap makes the next step, so every frame measured carries one step.
Frames scroll(QQuickWindow *window, QObject *flick, double step)
{
    Frames out;
    const auto end = [flick] {
        return prop(flick, "originY") + prop(flick, "contentHeight") + prop(flick, "bottomMargin")
               - prop(flick, "height");
    };
    flick->setProperty("contentY", prop(flick, "originY") - prop(flick, "topMargin"));
    waitForFrame(window);

    QElapsedTimer clock;
    clock.start();
    qint64 lastSwap = 0;
    qint64 syncAt = -1;
    QEventLoop loop;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    watchdog.setInterval(5000);
    QObject::connect(&watchdog, &QTimer::timeout, &loop, [&] {
        out.stalled = true;
        loop.quit();
    });
    const auto advance = [&] {
        const double y = prop(flick, "contentY");
        const double last = end();
        if (y >= last - 0.5) {
            loop.quit();
            return;
        }
        watchdog.start();
        const double next = std::min(y + step, last);
        out.distance += next - y;
        flick->setProperty("contentY", next);
    };
    QObject::connect(
        window, &QQuickWindow::beforeSynchronizing, &loop, [&] { syncAt = clock.nsecsElapsed(); },
        Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &loop,
        [&] {
            const qint64 now = clock.nsecsElapsed();
            out.intervals << (now - lastSwap) / 1e6;
            out.renders << (syncAt >= 0 ? (now - syncAt) / 1e6 : 0.0);
            lastSwap = now;
            syncAt = -1;
            QMetaObject::invokeMethod(&loop, advance, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    lastSwap = clock.nsecsElapsed();
    advance();
    loop.exec();
    return out;
}

QList<QQuickItem *> allNamed(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> out;
    const std::function<void(QQuickItem *)> visit = [&](QQuickItem *i) {
        if (i->objectName() == name)
            out << i;
        for (QQuickItem *child : i->childItems())
            visit(child);
    };
    if (root)
        visit(root);
    return out;
}

// Whether the window shows a picture rather than one flat colour.
bool showsSomething(QQuickWindow *window, const QString &shotsDir, const QString &name)
{
    const QImage image = window->grabWindow();
    if (!shotsDir.isEmpty()) {
        QDir().mkpath(shotsDir);
        image.save(QDir(shotsDir).filePath(name + QStringLiteral(".png")));
    }
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            colours.insert(image.pixel(x, y));
    return colours.size() > 8;
}

// --- runs ------------------------------------------------------------------------------------

struct Options
{
    double step = 16;
    int rounds = 3;
    QString shotsDir;
};

struct Result
{
    QString name;
    Frames frames;
    bool ok = false;
    int headRequests = 0;
    int iconRequests = 0;
};

class Bench
{
public:
    Bench(QQmlEngine &engine, PictureServer &pictures, Options options)
        : _engine(engine)
        , _pictures(pictures)
        , _options(std::move(options))
    {}

    std::unique_ptr<QQuickView> show(const QString &document, const QVariantMap &properties,
                                     double *firstFrameMs)
    {
        QElapsedTimer t;
        t.start();
        auto view = BenchSupport::show(_engine, document, properties, windowSize);
        if (view && firstFrameMs)
            *firstFrameMs = t.nsecsElapsed() / 1e6;
        return view;
    }

    Result run(const QString &name, QQuickView *view)
    {
        Result r;
        r.name = name;
        QObject *flick = allNamed(view->rootObject(), QStringLiteral("scroller")).value(0);
        if (!flick)
            return r;
        r.frames = scroll(view, flick, _options.step);
        const bool drawn = showsSomething(view, _options.shotsDir,
                                          QString(name).replace(QLatin1Char(' '), QLatin1Char('-')));
        r.ok = !r.frames.stalled && !r.frames.intervals.isEmpty() && drawn;
        std::printf("%-28s %5lld frames  interval p50 %6.2f  p95 %6.2f  p99 %6.2f ms  |  sync+render p50 "
                    "%6.2f  p95 %6.2f  p99 %6.2f ms  |  over %.1f ms: %lld\n",
                    qPrintable(name), qlonglong(r.frames.intervals.size()),
                    percentile(r.frames.intervals, 50), percentile(r.frames.intervals, 95),
                    percentile(r.frames.intervals, 99), percentile(r.frames.renders, 50),
                    percentile(r.frames.renders, 95), percentile(r.frames.renders, 99), smoothFrameMs,
                    qlonglong(std::count_if(r.frames.intervals.cbegin(), r.frames.intervals.cend(),
                                            [](double ms) { return ms > smoothFrameMs; })));
        std::printf("%-28s scrolled %.0f px, RSS after the run %.1f MB%s%s\n", "", r.frames.distance, rssMb(),
                    r.frames.stalled ? ", STALLED (no frame for 5 s)" : "", drawn ? "" : ", NOTHING DRAWN");
        std::fflush(stdout);
        return r;
    }

    // One visit of the own-guild view: shown, every head settled, scrolled, destroyed.
    // `memberRows` gets the heights the baseline copies.
    Result ownGuildVisit(const QString &name, const QVariantMap &guild, QList<double> *memberRows)
    {
        const int headsBefore = _pictures.heads();
        const int iconsBefore = _pictures.icons();
        QElapsedTimer t;
        t.start();
        double firstFrameMs = 0;
        auto view =
            show(QStringLiteral("OwnGuildScroll.qml"), {{QStringLiteral("guild"), guild}}, &firstFrameMs);
        if (!view)
            return {name};
        const QList<QQuickItem *> heads = allNamed(view->rootObject(), QStringLiteral("headPicture"));
        const auto settled = [&heads] {
            return std::all_of(heads.cbegin(), heads.cend(), [](QQuickItem *h) {
                const int s = h->property("status").toInt();
                return s == RoundedImage::Ready || s == RoundedImage::Error;
            });
        };
        const bool allSettled = QTest::qWaitFor(settled, 60000);
        const double settledMs = t.nsecsElapsed() / 1e6;
        const auto ready = std::count_if(heads.cbegin(), heads.cend(), [](QQuickItem *h) {
            return h->property("status").toInt() == RoundedImage::Ready;
        });
        std::printf("%-28s %lld member rows built; first frame after %.0f ms, every head shown after %.0f ms "
                    "(%lld of %lld from pictures)%s\n",
                    qPrintable(name), qlonglong(heads.size()), firstFrameMs, settledMs, qlonglong(ready),
                    qlonglong(heads.size()), allSettled ? "" : ", NOT SETTLED");
        Result r = run(name, view.get());
        r.ok = r.ok && allSettled && heads.size() == memberCount && ready == memberCount;

        if (memberRows) {
            // Heights as laid out: the space above the first member row goes into the first
            // plain row and the space below the last into the last, so the content heights match.
            QObject *flick = allNamed(view->rootObject(), QStringLiteral("scroller")).value(0);
            auto *content = qvariant_cast<QQuickItem *>(flick->property("contentItem"));
            memberRows->clear();
            for (QQuickItem *head : allNamed(view->rootObject(), QStringLiteral("memberHead")))
                *memberRows << head->parentItem()->parentItem()->height();
            const QQuickItem *first = allNamed(view->rootObject(), QStringLiteral("memberHead")).value(0);
            const QQuickItem *last =
                allNamed(view->rootObject(), QStringLiteral("memberHead")).value(memberCount - 1);
            if (first && last && !memberRows->isEmpty()) {
                const double above = first->parentItem()->parentItem()->mapToItem(content, QPointF(0, 0)).y();
                const QQuickItem *lastRow = last->parentItem()->parentItem();
                const double below = prop(flick, "contentHeight")
                                     - lastRow->mapToItem(content, QPointF(0, lastRow->height())).y();
                memberRows->first() += above;
                memberRows->last() += below;
            }
        }
        view.reset();
        r.headRequests = _pictures.heads() - headsBefore;
        r.iconRequests = _pictures.icons() - iconsBefore;
        std::printf("%-28s head requests %d, icon requests %d\n", "", r.headRequests, r.iconRequests);
        return r;
    }

    // One visit of the public list: shown, scrolled at once (icons load on the way), every
    // icon asked for stored before the window goes. `cardRows` gets the cards' heights.
    Result listVisit(const QString &name, const QVariantList &cards, QList<double> *cardRows, double *spacing,
                     double *topMargin, double *bottomMargin)
    {
        const int iconsBefore = _pictures.icons();
        double firstFrameMs = 0;
        auto view =
            show(QStringLiteral("GuildListScroll.qml"), {{QStringLiteral("guilds"), cards}}, &firstFrameMs);
        if (!view)
            return {name};
        std::printf("%-28s %lld guilds; first frame after %.0f ms\n", qPrintable(name),
                    qlonglong(cards.size()), firstFrameMs);
        Result r = run(name, view.get());
        QObject *list = allNamed(view->rootObject(), QStringLiteral("scroller")).value(0);
        if (cardRows) {
            // Every card's height, one index at a time, after the measured scroll.
            cardRows->clear();
            for (int i = 0; i < cards.size(); ++i) {
                QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, i), Q_ARG(int, 1));
                QQuickItem *item = nullptr;
                QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item),
                                          Q_ARG(int, i));
                *cardRows << (item ? item->height() : 0);
            }
            *spacing = prop(list, "spacing");
            *topMargin = prop(list, "topMargin");
            *bottomMargin = prop(list, "bottomMargin");
            r.ok = r.ok && !cardRows->contains(0);
        }
        // Loads still on their way finish and are stored, so a later visit finds them.
        const QString defaultCache = QString::fromLatin1(ImageCache::defaultCache);
        const bool stored = QTest::qWaitFor(
            [&] { return ImageCache::instance()->count(defaultCache) >= _pictures.distinctIcons(); }, 30000);
        r.ok = r.ok && stored;
        view.reset();
        r.iconRequests = _pictures.icons() - iconsBefore;
        std::printf("%-28s icon requests %d\n", "", r.iconRequests);
        return r;
    }

    Result baseline(const QString &name, const QList<double> &rows, double spacing, double topMargin,
                    double bottomMargin)
    {
        QVariantList heights;
        for (double h : rows)
            heights << h;
        auto view = show(QStringLiteral("PlainRows.qml"),
                         {{QStringLiteral("heights"), heights},
                          {QStringLiteral("rowSpacing"), spacing},
                          {QStringLiteral("listTopMargin"), topMargin},
                          {QStringLiteral("listBottomMargin"), bottomMargin}},
                         nullptr);
        if (!view)
            return {name};
        std::printf("%-28s %lld plain rows\n", qPrintable(name), qlonglong(rows.size()));
        return run(name, view.get());
    }

private:
    QQmlEngine &_engine;
    PictureServer &_pictures;
    Options _options;
};

// The median over runs of one percentile of one kind of time.
double across(const QList<Result> &runs, double p, bool renders = false)
{
    QList<double> values;
    for (const Result &r : runs)
        values << percentile(renders ? r.frames.renders : r.frames.intervals, p);
    return median(values);
}

void printSummary(const char *label, const QList<Result> &runs)
{
    std::printf("  %-30s interval p50 %6.2f  p95 %6.2f  p99 %6.2f ms  |  sync+render p50 %6.2f  p95 %6.2f  "
                "p99 %6.2f ms  (%lld run%s)\n",
                label, across(runs, 50), across(runs, 95), across(runs, 99), across(runs, 50, true),
                across(runs, 95, true), across(runs, 99, true), qlonglong(runs.size()),
                runs.size() == 1 ? "" : "s, medians");
}

void printRatio(const char *label, const QList<Result> &view, const QList<Result> &base)
{
    const double v = across(view, 95), b = across(base, 95);
    const double rv = across(view, 95, true), rb = across(base, 95, true);
    std::printf(
        "  %-30s p95 interval / baseline %6.2f (goal <= %.1f)%s  |  p95 sync+render / baseline %6.2f\n",
        label, b > 0 ? v / b : 0, goalRatio, b > 0 && v / b <= goalRatio ? "        " : "  MISSED",
        rb > 0 ? rv / rb : 0);
}

} // namespace

int main(int argc, char **argv)
{
    // Headless unless told otherwise; frames follow each other without the platform's idle
    // wait, so an interval is the frame's own cost.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("QT_QPA_UPDATE_IDLE_TIME"))
        qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);

    Options options;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--step") && i + 1 < args.size())
            options.step = args[++i].toDouble();
        else if (args[i] == QLatin1String("--rounds") && i + 1 < args.size())
            options.rounds = args[++i].toInt();
        else if (args[i] == QLatin1String("--shots") && i + 1 < args.size())
            options.shotsDir = args[++i];
    }
    if (options.step <= 0 || options.rounds < 1) {
        std::fprintf(stderr,
                     "usage: bench_guild_lists [--step <pixels per frame>] [--rounds <n>] [--shots <dir>]\n");
        return 2;
    }
    qInstallMessageHandler(collectWarnings);

    QTemporaryDir cacheDir;
    ImageCache::instance()->setRootDir(cacheDir.path());
    AppPaths::setAssetsDir(QStringLiteral(VELLIX_OUTPUT_DIR "/data/assets"));
    Fonts::load();
    InstalledTheme theme(ThemeProvider::ThemeMode::Light);
    PictureServer pictures;
    if (!pictures.start()) {
        std::fprintf(stderr, "no loopback port for the picture server\n");
        return 1;
    }
    MinecraftSkinService::setServiceBase(pictures.baseUrl());
    const QVariantMap guild = ownGuild(pictures.baseUrl());
    const QVariantList cards = guildCards(pictures.baseUrl());

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    Bench bench(engine, pictures, options);

    std::printf("platform %s, software renderer, %dx%d, %.0f px per frame, idle before an update %s ms\n",
                qPrintable(QGuiApplication::platformName()), windowSize.width(), windowSize.height(),
                options.step, qgetenv("QT_QPA_UPDATE_IDLE_TIME").constData());
    std::printf("interval: from one frame to the next, the step made at each frame; sync+render: "
                "beforeSynchronizing to frameSwapped\n");
    std::printf("RSS before loading: %.1f MB\n\n", rssMb());
    std::fflush(stdout);

    // First visits once (they are first only once); then the baseline and a later visit take
    // turns, so the machine's load weighs on both alike.
    QList<Result> all;
    QList<double> memberRows;
    const Result ownFirst = bench.ownGuildVisit(QStringLiteral("own guild, visit 1"), guild, &memberRows);
    all << ownFirst;
    QList<Result> ownBase, ownLater;
    for (int k = 0; k < options.rounds; ++k) {
        ownBase << bench.baseline(QStringLiteral("own guild baseline, %1").arg(k + 1), memberRows, 0, 0, 0);
        ownLater << bench.ownGuildVisit(QStringLiteral("own guild, visit %1").arg(k + 2), guild, nullptr);
    }
    all << ownBase << ownLater;

    QList<double> cardRows;
    double spacing = 0, topMargin = 0, bottomMargin = 0;
    const Result listFirst = bench.listVisit(QStringLiteral("guild list, visit 1"), cards, &cardRows,
                                             &spacing, &topMargin, &bottomMargin);
    all << listFirst;
    QList<Result> listBase, listLater;
    for (int k = 0; k < options.rounds; ++k) {
        listBase << bench.baseline(QStringLiteral("guild list baseline, %1").arg(k + 1), cardRows, spacing,
                                   topMargin, bottomMargin);
        listLater << bench.listVisit(QStringLiteral("guild list, visit %1").arg(k + 2), cards, nullptr,
                                     nullptr, nullptr, nullptr);
    }
    all << listBase << listLater;

    std::printf("\nsummary:\n");
    printSummary("own guild, first visit", {ownFirst});
    printSummary("own guild, later visits", ownLater);
    printSummary("own guild baseline", ownBase);
    printSummary("guild list, first visit", {listFirst});
    printSummary("guild list, later visits", listLater);
    printSummary("guild list baseline", listBase);
    std::printf("\nratios against the baseline of the same rows:\n");
    printRatio("own guild, first visit", {ownFirst}, ownBase);
    printRatio("own guild, later visits", ownLater, ownBase);
    printRatio("guild list, first visit", {listFirst}, listBase);
    printRatio("guild list, later visits", listLater, listBase);
    int laterHeads = 0, laterIcons = 0;
    for (const Result &r : ownLater + listLater) {
        laterHeads = std::max(laterHeads, r.headRequests);
        laterIcons = std::max(laterIcons, r.iconRequests);
    }
    const int secondHeads = ownLater.isEmpty() ? -1 : ownLater.first().headRequests;
    std::printf("\nhead requests: first visit %d, second visit %d (goal 0)%s; most on any later visit %d\n",
                ownFirst.headRequests, secondHeads, secondHeads == 0 ? "" : "  MISSED", laterHeads);
    std::printf("icon requests: guild list first visit %d, most on any later visit %d\n",
                listFirst.iconRequests, laterIcons);
    std::printf("RSS at the end: %.1f MB\n", rssMb());

    int failures = 0;
    for (const Result &r : all)
        if (!r.ok) {
            std::printf("failed: %s\n", qPrintable(r.name));
            ++failures;
        }
    if (!warnings.isEmpty()) {
        std::printf("warnings: %lld (see stderr)\n", qlonglong(warnings.size()));
        ++failures;
    }
    MinecraftSkinService::setServiceBase({});
    return failures ? 1 : 0;
}

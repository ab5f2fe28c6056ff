#include "HostApp.h"

#include "platform/HostInterface.h"
#include "platform/PlatformRegistry.h"
#include "plugins/HostPlugins.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QLibrary>
#include <QPixmap>
#include <QQuickView>
#include <QQuickWindow>
#include <cstdio>
#include <memory>

#ifdef VELLIX_HOST_FONTCONFIG
#include <fontconfig/fontconfig.h>
#include <thread>
#endif

#ifdef Q_OS_WIN
#include "win/HostWin.h"
#endif

namespace {

// The process's peak resident memory so far, as text for the log ("", where unknown).
QString peakMemoryText()
{
#ifdef Q_OS_LINUX
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly | QIODevice::Text)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                return QStringLiteral("、最大メモリ %1 KiB")
                    .arg(QString::fromLatin1(line.mid(6).simplified().split(' ').value(0)));
        }
    }
#endif
    return {};
}

int fail(const QString &why)
{
    qDebug().noquote() << QStringLiteral("[vellix] ") + why;
    std::fputs(hostFailureMessage, stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    return 1;
}

} // namespace

void prepareForWebViews()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
}

int runHost(const QStringList &arguments, const QString &dataDir,
            const std::function<void(QQuickView &)> &onFirstFrame)
{
    QElapsedTimer sinceStart;
    sinceStart.start();

#ifdef VELLIX_HOST_FONTCONFIG
    // Fontconfig reads its configuration (dozens of XML files) when the first font is asked
    // for: 3 to 5 ms just before the application registers its fonts. It is thread-safe, so a
    // second thread does it while the library loads and the window is made; the application
    // starts only once it is done, so only one of them ever loads it.
    std::jthread fontconfig([] { FcInit(); });
#endif

    // The library stays loaded for the life of the process: the engine may still run its code
    // while it shuts down, so it is never unloaded.
    QLibrary library(QDir(dataDir).filePath(QStringLiteral("app.so")));
    if (!library.load())
        return fail(QStringLiteral("app.so を読み込めません: ") + library.errorString());
    const auto entry = reinterpret_cast<VellixAppMain>(library.resolve(vellixAppMainSymbol));
    if (entry == nullptr)
        return fail(QStringLiteral("app.so に入口がありません"));

    // Plug-ins outlive the view that uses them.
    QObject pluginOwner;
    PlatformRegistry registry;
    registerHostPlugins(registry, &pluginOwner);

    auto view = std::make_unique<QQuickView>();
    view->setTitle(QStringLiteral("Zeloraサーバー"));
    view->setGeometry(10, 10, 1280, 720);
    view->setMinimumSize(QSize(vellixMinimumWindowWidth, vellixMinimumWindowHeight));
    view->setColor(Qt::black);
    const QString assetsDir = QDir(dataDir).filePath(QStringLiteral("assets"));
    // Read as the PNG it is: detecting the format would load every image plug-in first.
    QImageReader icon(QDir(assetsDir).filePath(QStringLiteral("icon.png")), "png");
    icon.setAutoDetectImageFormat(false);
    view->setIcon(QIcon(QPixmap::fromImage(icon.read())));
#ifdef Q_OS_WIN
    hostwin::placeWindow(view.get());
#endif

#ifdef VELLIX_HOST_FONTCONFIG
    fontconfig.join();
#endif
    VellixHostContext context;
    context.view = view.get();
    context.arguments = arguments;
    context.dataDir = dataDir;
    context.assetsDir = assetsDir;
    context.platform = &registry;
    if (entry(&context) != 0 || view->status() != QQuickView::Ready || view->rootObject() == nullptr)
        return fail(QStringLiteral("ビューを作成できません"));

    // frameSwapped comes from the render thread; several may be queued before the first runs.
    bool firstFrameSeen = false;
    QObject::connect(view.get(), &QQuickWindow::frameSwapped, view.get(), [&] {
        if (firstFrameSeen)
            return;
        firstFrameSeen = true;
        // With the memory at this moment: what runs after the frame does not count to it.
        qDebug().noquote() << QStringLiteral("[vellix] 最初のフレーム: %1 ms").arg(sinceStart.elapsed())
                                  + peakMemoryText();
        if (onFirstFrame)
            onFirstFrame(*view);
    });

#ifdef Q_OS_WIN
    hostwin::installWindowHooks(view.get());
#endif
    // The scene is complete before the window is shown, so its first visible frame is the
    // themed page, never an empty window.
    view->show();
    const int code = QGuiApplication::exec();
    // The engine goes before the library's objects it refers to.
    view.reset();
    return code;
}

// The library's entry point, called by the host once its window and engine exist.

#include "AppStart.h"
#include "platform/HostInterface.h"
#include "platform/Platform.h"
#include "providers/ThemeProvider.h"
#include "theme/ActiveTheme.h"
#include "theme/Fonts.h"
#include "utils/AppPaths.h"
#include "utils/DebugLog.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickView>
#include <QTimer>
#include <exception>
#include <memory>

namespace {

// Owns what the views need from the first frame on: the colour theme and the start-up state.
class AppRoot : public QObject
{
public:
    explicit AppRoot(QQuickView *view)
        : QObject(view)
        , theme(new ThemeProvider(this))
        , activeTheme(new ActiveTheme(theme, this))
        , start(new AppStart(theme, nullptr, nullptr, this))
    {
        ThemeProvider::setInstance(theme);
        ActiveTheme::setInstance(activeTheme);
        AppStart::setInstance(start);
    }
    ~AppRoot() override
    {
        ThemeProvider::setInstance(nullptr);
        ActiveTheme::setInstance(nullptr);
        AppStart::setInstance(nullptr);
    }

    ThemeProvider *theme;
    ActiveTheme *activeTheme;
    AppStart *start;
};

QCoro::Task<> runStartUp(QPointer<AppStart> start)
{
    if (start)
        co_await start->run();
}

} // namespace

extern "C" Q_DECL_EXPORT int vellix_app_main(VellixHostContext *context)
{
    if (context == nullptr || context->version != VellixHostContext::currentVersion
        || context->view == nullptr)
        return 2;
    Platform::setRegistry(context->platform);
    AppPaths::setAssetsDir(context->assetsDir);
    Fonts::load();

    QQuickView *view = context->view;
    auto *root = new AppRoot(view); // owned by the view
    // The stored colour theme is a local read, so the very first frame already wears it.
    try {
        root->theme->loadPersisted();
    } catch (const std::exception &e) {
        debugLog(QStringLiteral("[main] テーマ設定の読み込み失敗: ") + QString::fromUtf8(e.what()));
    }

    view->engine()->addImportPath(QStringLiteral("qrc:/"));
    // Modules with plug-ins of their own (Zelora.Web, which brings the web engine) lie under
    // data/qml and load with the first view that imports them.
    view->engine()->addImportPath(QDir(context->dataDir).filePath(QStringLiteral("qml")));
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setSource(QUrl(QStringLiteral("qrc:/Zelora/qml/Main.qml")));
    if (view->status() != QQuickView::Ready || view->rootObject() == nullptr) {
        for (const auto &error : view->errors())
            debugLog(QStringLiteral("[main] ") + error.toString());
        return 1;
    }
    // The views the start page does not need, identity start-up (the secure store) and the ban
    // check (the network) wait until the first frame is on screen, and run after the handlers
    // of that frame rather than in them. frameSwapped comes from the render thread; several may
    // queue.
    auto started = std::make_shared<bool>(false);
    QObject::connect(view, &QQuickWindow::frameSwapped, root->start, [started, start = root->start] {
        if (*started)
            return;
        *started = true;
        QTimer::singleShot(0, start, [start = QPointer<AppStart>(start)] {
            start->setFirstFrameShown();
            runStartUp(start);
        });
    });
    return 0;
}

#include "app.h"

#include "providers/ThemeProvider.h"
#include "theme/ActiveTheme.h"
#include "utils/DebugLog.h"

#include <QQmlEngine>
#include <QQuickView>
#include <exception>

MyApp::MyApp(QQuickView *view)
    : QObject(view)
    , _view(view)
    , _themeProvider(new ThemeProvider(this))
    , _activeTheme(new ActiveTheme(_themeProvider, this))
{
    ThemeProvider::setInstance(_themeProvider);
    ActiveTheme::setInstance(_activeTheme);
}

MyApp::~MyApp()
{
    ThemeProvider::setInstance(nullptr);
    ActiveTheme::setInstance(nullptr);
}

void MyApp::initialize()
{
    // A broken preference store must not stop start-up: the defaults stay.
    try {
        _themeProvider->loadPersisted();
    } catch (const std::exception &e) {
        debugLog(QStringLiteral("[MyApp] テーマ設定の読み込み失敗: ") + QString::fromUtf8(e.what()));
    }
}

bool MyApp::start()
{
    initialize();
    QQmlEngine *engine = _view->engine();
    engine->addImportPath(QStringLiteral("qrc:/"));
    _view->setResizeMode(QQuickView::SizeRootObjectToView);
    _view->setSource(QUrl(QStringLiteral("qrc:/Zelora/qml/Main.qml")));
    if (_view->status() != QQuickView::Ready || !_view->rootObject()) {
        for (const auto &error : _view->errors())
            debugLog(QStringLiteral("[MyApp] ") + error.toString());
        return false;
    }
    return true;
}

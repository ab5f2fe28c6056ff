#include "app.h"

#include "providers/AppDataProvider.h"
#include "providers/RulesProvider.h"
#include "providers/ThemeProvider.h"
#include "theme/ActiveTheme.h"
#include "utils/DebugLog.h"

#include <QQmlEngine>
#include <QQuickView>
#include <exception>

MyApp::MyApp(QQuickView *view)
    : QObject(view)
    , _view(view)
    , _appDataProvider(new AppDataProvider(this))
    , _themeProvider(new ThemeProvider(this))
    , _rulesProvider(new RulesProvider(this))
    , _activeTheme(new ActiveTheme(_themeProvider, this))
{
    AppDataProvider::setInstance(_appDataProvider);
    ThemeProvider::setInstance(_themeProvider);
    RulesProvider::setInstance(_rulesProvider);
    ActiveTheme::setInstance(_activeTheme);
}

MyApp::~MyApp()
{
    AppDataProvider::setInstance(nullptr);
    ThemeProvider::setInstance(nullptr);
    RulesProvider::setInstance(nullptr);
    ActiveTheme::setInstance(nullptr);
}

void MyApp::initialize()
{
    // Stored values, in order. A broken preference store ends the sequence where it failed;
    // the notifiers not yet loaded keep their initial values and the app stays usable.
    try {
        _themeProvider->loadPersisted();
        _appDataProvider->loadPersisted();
        _rulesProvider->load();
    } catch (const std::exception &e) {
        debugLog(QStringLiteral("[MyApp] 保存済み設定の読み込み失敗: ") + QString::fromUtf8(e.what()));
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

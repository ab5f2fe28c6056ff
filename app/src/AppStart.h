#pragma once

#include "utils/QmlSingleton.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class ApiService;
class AuthService;
class MyApp;
class ThemeProvider;

// What the window shows at the top level: the start page while the identity service starts
// and a remembered user's ban state is checked, then either the ban notice for the rest of the
// run or the application shell.
class AppStart
    : public QObject
    , public QmlSingleton<AppStart>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(Phase phase READ phase NOTIFY changed)
    // True once the first frame is on screen: what the start page does not need waits for it.
    Q_PROPERTY(bool firstFrameShown READ firstFrameShown NOTIFY changed)

public:
    enum class Phase { Starting, Banned, Running };
    Q_ENUM(Phase)

    AppStart(ThemeProvider *theme, AuthService *auth = nullptr, ApiService *api = nullptr,
             QObject *parent = nullptr);

    Phase phase() const { return _phase; }
    bool firstFrameShown() const { return _firstFrameShown; }
    void setFirstFrameShown();
    MyApp *shell() const;

    // The start-up sequence; never fails (every failure of the ban check lets the user through).
    QCoro::Task<> run();

signals:
    void changed();

private:
    QCoro::Task<bool> isBanned();
    void startShell();

    ThemeProvider *_theme;
    AuthService *_auth;
    ApiService *_api;
    Phase _phase = Phase::Starting;
    bool _firstFrameShown = false;
    QPointer<MyApp> _shell;
};

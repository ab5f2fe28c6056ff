#pragma once

#include <QObject>

class QQuickView;
class ThemeProvider;
class ActiveTheme;
class AppDataProvider;
class RulesProvider;

// The application shell: creates the shared state notifiers once, publishes them to the
// views, loads their stored values and shows the root view in the host's window.
class MyApp : public QObject
{
    Q_OBJECT

public:
    explicit MyApp(QQuickView *view);
    ~MyApp() override;

    // Loads the root view; false (with the QML errors logged) when it cannot be created.
    bool start();

    AppDataProvider *appDataProvider() const { return _appDataProvider; }
    ThemeProvider *themeProvider() const { return _themeProvider; }
    RulesProvider *rulesProvider() const { return _rulesProvider; }
    ActiveTheme *activeTheme() const { return _activeTheme; }

private:
    void initialize();

    QQuickView *_view;
    // Created once, in this order, and never replaced.
    AppDataProvider *_appDataProvider;
    ThemeProvider *_themeProvider;
    RulesProvider *_rulesProvider;
    ActiveTheme *_activeTheme;
};

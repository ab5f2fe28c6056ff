#pragma once

#include <QObject>

class QQuickView;
class ThemeProvider;
class ActiveTheme;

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

    ThemeProvider *themeProvider() const { return _themeProvider; }
    ActiveTheme *activeTheme() const { return _activeTheme; }

private:
    void initialize();

    QQuickView *_view;
    ThemeProvider *_themeProvider;
    ActiveTheme *_activeTheme;
};

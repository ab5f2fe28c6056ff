#pragma once

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The sign-in choice. It only starts sign-ins: once the authentication state has a user the
// home screen shows what comes next.
class LoginScreen : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(LoginScreenController)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // The Google sign-in waits for the user in the system browser; it can be cancelled.
    Q_PROPERTY(bool waitingForBrowser READ waitingForBrowser NOTIFY busyChanged)

public:
    using QObject::QObject;
    // Closing the screen ends a browser wait it started.
    ~LoginScreen() override;

    bool busy() const { return _busy; }
    bool waitingForBrowser() const { return _waitingForBrowser; }

    Q_INVOKABLE void signInWithGoogle();
    Q_INVOKABLE void signInAnonymously();
    Q_INVOKABLE void openEmailLogin();
    // Ends the browser wait at once; the cancelled sign-in shows no error.
    Q_INVOKABLE void cancelBrowserWait();

signals:
    void busyChanged();

private:
    enum class Action { Google, Anonymous };
    QCoro::Task<> _run(Action action);
    QCoro::Task<> _openEmailLogin();
    void setBusy(bool busy);
    void setWaitingForBrowser(bool waiting);

    bool _busy = false;
    bool _waitingForBrowser = false;
    bool _cancelled = false;
};

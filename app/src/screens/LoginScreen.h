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

public:
    using QObject::QObject;

    bool busy() const { return _busy; }

    Q_INVOKABLE void signInWithGoogle();
    Q_INVOKABLE void signInAnonymously();
    Q_INVOKABLE void openEmailLogin();

signals:
    void busyChanged();

private:
    enum class Action { Google, Anonymous };
    QCoro::Task<> _run(Action action);
    QCoro::Task<> _openEmailLogin();
    void setBusy(bool busy);

    bool _busy = false;
};

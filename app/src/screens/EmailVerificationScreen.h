#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// Waits for the user to open the verification link. Checks by itself every 10 seconds while
// the screen exists, quietly; once the address is verified the home screen moves on.
class EmailVerificationScreen : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(EmailVerificationScreenController)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(
        int checkIntervalMs READ checkIntervalMs WRITE setCheckIntervalMs NOTIFY checkIntervalMsChanged)

public:
    static constexpr int defaultCheckIntervalMs = 10000;

    explicit EmailVerificationScreen(QObject *parent = nullptr);

    bool busy() const { return _busy; }
    // The user's address followed by the notice that the mail was sent.
    QString message() const;
    int checkIntervalMs() const { return _timer.interval(); }
    void setCheckIntervalMs(int ms);
    bool timerActive() const { return _timer.isActive(); }

    // The button: reports "still unverified" and failures.
    Q_INVOKABLE void check() { checkNow(false); }
    Q_INVOKABLE void resend();
    Q_INVOKABLE void signOut();
    // The timer's check passes silent = true: it shows nothing either way.
    void checkNow(bool silent);

signals:
    void busyChanged();
    void messageChanged();
    void checkIntervalMsChanged();

private:
    enum class Action { Check, SilentCheck, Resend, SignOut };
    QCoro::Task<> _run(Action action);
    void setBusy(bool busy);

    bool _busy = false;
    QTimer _timer;
};

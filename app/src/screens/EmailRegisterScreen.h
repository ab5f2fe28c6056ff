/*
 * Holds the state of the registration form that QML binds to: a busy flag and one error text per
 * field. All four share a single signal, so one emission makes QML read them all again.
 */
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// E-mail registration form. After success the new address is unverified, so the home screen
// shows the verification screen by itself.
class EmailRegisterScreen : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(EmailRegisterScreenController)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString emailError READ emailError NOTIFY changed)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY changed)
    Q_PROPERTY(QString confirmationError READ confirmationError NOTIFY changed)

public:
    using QObject::QObject;

    bool busy() const { return _busy; }
    QString emailError() const { return _emailError; }
    QString passwordError() const { return _passwordError; }
    QString confirmationError() const { return _confirmationError; }

    // Ignored while busy. Sends nothing unless all three fields pass.
    Q_INVOKABLE void submit(const QString &email, const QString &password, const QString &confirmation);

signals:
    void changed();

private:
    // Takes copies, which must live on across the wait after submit() has returned.
    QCoro::Task<> _submit(QString email, QString password);
    void setBusy(bool busy);

    bool _busy = false;
    // Empty when the field passed the last check or none has been made.
    QString _emailError;
    QString _passwordError;
    QString _confirmationError;
};

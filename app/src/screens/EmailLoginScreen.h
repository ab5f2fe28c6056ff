#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// E-mail sign-in form. Fields are checked only on submit; each message shows under its field.
class EmailLoginScreen : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(EmailLoginScreenController)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString emailError READ emailError NOTIFY changed)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY changed)

public:
    using QObject::QObject;

    bool busy() const { return _busy; }
    QString emailError() const { return _emailError; }
    QString passwordError() const { return _passwordError; }

    // The address is sent trimmed, the password exactly as typed.
    Q_INVOKABLE void submit(const QString &email, const QString &password);
    Q_INVOKABLE void openPasswordReset();
    Q_INVOKABLE void openRegister();

signals:
    void changed();

private:
    QCoro::Task<> _submit(QString email, QString password);
    QCoro::Task<> _open(QString screen);
    void setBusy(bool busy);

    bool _busy = false;
    QString _emailError;
    QString _passwordError;
};

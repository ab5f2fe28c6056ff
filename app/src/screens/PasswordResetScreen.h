#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Asks the identity service to mail a password reset link: the form first, then the notice
// that the mail went out.
class PasswordResetScreen : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(PasswordResetScreenController)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool sent READ sent NOTIFY changed)
    Q_PROPERTY(QString emailError READ emailError NOTIFY changed)
    Q_PROPERTY(QString sentText READ sentText NOTIFY changed)

public:
    using QObject::QObject;

    bool busy() const { return _busy; }
    bool sent() const { return _sent; }
    QString emailError() const { return _emailError; }
    // The notice under the mail icon once sent, with the trimmed address.
    QString sentText() const;

    Q_INVOKABLE void submit(const QString &email);
    // Closes this screen, back to the e-mail sign-in form.
    Q_INVOKABLE void backToLogin();

signals:
    void changed();

private:
    QCoro::Task<> _submit(QString email);
    void setBusy(bool busy);

    bool _busy = false;
    bool _sent = false;
    QString _emailError;
    QString _sentTo;
};

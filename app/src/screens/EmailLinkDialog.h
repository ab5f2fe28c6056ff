#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>

class AuthProvider;

// The form of the e-mail link dialog (EmailLinkDialog.qml, shown through Dialogs::show). The
// fields are checked when "連携する" is pressed; only a valid form closes the dialog, with the
// answer {action: "link", email, password}. "キャンセル" answers {action: "cancel"}, and
// dismissing the dialog answers nothing, which counts as a cancel too.
class EmailLinkDialog : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(EmailLinkDialogController)
    Q_PROPERTY(QString emailError READ emailError NOTIFY changed)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY changed)

public:
    // What the dialog asks for: the address trimmed, the password exactly as typed.
    struct Request
    {
        QString email;
        QString password;
    };

    using QObject::QObject;

    QString emailError() const { return _emailError; }
    QString passwordError() const { return _passwordError; }

    // The message under the password field: at least 6 characters, also when it is empty.
    static QString passwordErrorFor(const QString &password);
    // The request a dialog answer stands for, or nothing for a cancel, a dismissal or an
    // answer whose fields would not pass the form's checks.
    static std::optional<Request> requestFrom(const QVariant &answer);

    // "連携する": checks both fields and closes the dialog with "link" when they pass.
    Q_INVOKABLE void submit(const QString &email, const QString &password);
    // "キャンセル".
    Q_INVOKABLE void cancel();

signals:
    void changed();

private:
    QString _emailError;
    QString _passwordError;
};

// Adds an e-mail address and password as a sign-in method of the signed-in user: shows the
// dialog, then links through `auth` (the shell's AuthProvider when null) while `screen`, the
// controller of the screen that asked, still exists. Every outcome ends in one message bar
// for that screen; nothing leaves this task.
QCoro::Task<> linkEmailWithDialog(QObject *screen, AuthProvider *auth = nullptr);

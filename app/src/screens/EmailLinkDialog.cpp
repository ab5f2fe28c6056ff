/*
 * Collects an address and password in a dialog and links them to the signed-in user. The two
 * halves meet in a QVariantMap: submit() or cancel() hands it to Dialogs, and
 * linkEmailWithDialog(), waiting on show(), reads it back through requestFrom(). Both sides must
 * use the same keys and action words.
 */
#include "screens/EmailLinkDialog.h"

#include "providers/AuthProvider.h"
#include "services/ApiExceptions.h"
#include "services/Dialogs.h"
#include "services/MessageBars.h"
#include "utils/Validators.h"

#include <QPointer>
#include <QVariantMap>
#include <exception>

namespace {
const QString kAction = QStringLiteral("action");
const QString kEmail = QStringLiteral("email");
const QString kPassword = QStringLiteral("password");
} // namespace

QString EmailLinkDialog::passwordErrorFor(const QString &password)
{
    // size() counts UTF-16 units: five are refused, six pass.
    if (password.size() < 6)
        return QStringLiteral("パスワードは6文字以上で入力してください");
    return {};
}

std::optional<EmailLinkDialog::Request> EmailLinkDialog::requestFrom(const QVariant &answer)
{
    // A dismissal brings no map, so it ends here as "no request".
    if (answer.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = answer.toMap();
    if (map.value(kAction).toString() != QLatin1String("link"))
        return std::nullopt;
    const QString email = map.value(kEmail).toString();
    const QString password = map.value(kPassword).toString();
    // The same checks as in submit(), so a map that did not come from the form cannot carry bad
    // fields further.
    if (!validateEmail(email).isEmpty() || !passwordErrorFor(password).isEmpty())
        return std::nullopt;
    return Request{email.trimmed(), password};
}

void EmailLinkDialog::submit(const QString &email, const QString &password)
{
    _emailError = validateEmail(email);
    _passwordError = passwordErrorFor(password);
    // Emitted even when both fields pass, so messages from an earlier attempt disappear.
    emit changed();
    if (!_emailError.isEmpty() || !_passwordError.isEmpty())
        return;
    QVariantMap answer;
    answer.insert(kAction, QStringLiteral("link"));
    answer.insert(kEmail, email.trimmed());
    answer.insert(kPassword, password);
    Dialogs::instance()->answerCurrent(answer);
}

void EmailLinkDialog::cancel()
{
    QVariantMap answer;
    answer.insert(kAction, QStringLiteral("cancel"));
    Dialogs::instance()->answerCurrent(answer);
}

QCoro::Task<> linkEmailWithDialog(QObject *screen, AuthProvider *auth)
{
    // The dialog and the request can both outlast the screen or the provider; the QPointers turn
    // null then instead of dangling.
    QPointer<QObject> self(screen);
    QPointer<AuthProvider> provider(auth ? auth : AuthProvider::instance());
    // GCC 12 cannot take QStringLiteral's array inside a coroutine: build the arguments first.
    const QString dialog = QString::fromLatin1("EmailLinkDialog");
    const QString linked =
        QString::fromUtf8("確認メールを送信しました。メール内のリンクから認証を完了してください");
    try {
        const QVariant answer = co_await Dialogs::instance()->show(dialog, QVariantMap());
        const std::optional<EmailLinkDialog::Request> request = EmailLinkDialog::requestFrom(answer);
        // A cancel, or a screen that has gone, ends quietly with no message bar and no request.
        if (!request || !self)
            co_return;
        // Thrown inside the try, so a missing provider is reported by the same error bar as a
        // failed link.
        if (!provider)
            throw AuthException();
        co_await provider->linkEmail(request->email, request->password);
        showInfoSnackBar(self.data(), linked);
    } catch (...) {
        showErrorSnackBar(self.data(), std::current_exception());
    }
}

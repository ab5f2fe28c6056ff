/*
 * Validates an address, asks for the reset mail and moves the form from editing to the sent
 * notice, with changed telling QML to read the properties again. A request passes through submit
 * and then _submit, which shares _busy, _sent and _sentTo with the getters. Once _sent is true,
 * further submits are ignored, while a failed request leaves the form open for another try.
 */
#include "screens/PasswordResetScreen.h"

#include "providers/AuthProvider.h"
#include "services/MessageBars.h"
#include "services/Navigator.h"
#include "utils/Validators.h"

#include <QPointer>
#include <stdexcept>

QString PasswordResetScreen::sentText() const
{
    return _sentTo
           + QStringLiteral(
               " 宛に再設定用のメールを送信しました。\nメール内のリンクからパスワードを再設定してください。");
}

void PasswordResetScreen::setBusy(bool busy)
{
    if (_busy == busy)
        return;
    _busy = busy;
    emit changed();
}

void PasswordResetScreen::submit(const QString &email)
{
    if (_busy || _sent)
        return;
    _emailError = validateEmail(email);
    emit changed();
    if (!_emailError.isEmpty())
        return;
    _submit(email.trimmed());
}

QCoro::Task<> PasswordResetScreen::_submit(QString email)
{
    // The screen can be destroyed while the request runs, so members are touched after the wait
    // only when this pointer still holds.
    QPointer<PasswordResetScreen> self(this);
    setBusy(true);
    try {
        AuthProvider *auth = AuthProvider::instance();
        if (!auth)
            throw std::runtime_error("no authentication state");
        co_await auth->sendPasswordResetEmail(email);
        if (self) {
            _sentTo = email;
            _sent = true;
            emit changed();
        }
    } catch (...) {
        showErrorSnackBar(self.data(), std::current_exception());
    }
    if (self)
        setBusy(false);
}

void PasswordResetScreen::backToLogin()
{
    if (Navigator *navigator = Navigator::instance())
        navigator->pop();
}

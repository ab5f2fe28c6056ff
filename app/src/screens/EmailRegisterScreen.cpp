/*
 * Checks the registration form, creates the account through AuthProvider and goes back to the root
 * of the navigation. submit() validates and _submit() does the waiting; the busy flag they share
 * keeps a second press from registering twice.
 */
#include "screens/EmailRegisterScreen.h"

#include "providers/AuthProvider.h"
#include "services/MessageBars.h"
#include "services/Navigator.h"
#include "utils/Validators.h"

#include <QPointer>
#include <stdexcept>

void EmailRegisterScreen::setBusy(bool busy)
{
    if (_busy == busy)
        return;
    _busy = busy;
    emit changed();
}

void EmailRegisterScreen::submit(const QString &email, const QString &password, const QString &confirmation)
{
    if (_busy)
        return;
    _emailError = validateEmail(email);
    _passwordError = validateNewPassword(password);
    // Compared with the password as typed, untrimmed, and used for nothing else: only address and
    // password are passed on.
    _confirmationError = validatePasswordConfirmation(password, confirmation);
    emit changed();
    if (!_emailError.isEmpty() || !_passwordError.isEmpty() || !_confirmationError.isEmpty())
        return;
    _submit(email.trimmed(), password);
}

QCoro::Task<> EmailRegisterScreen::_submit(QString email, QString password)
{
    // Guards each use of the object after the wait, during which the form may be closed.
    QPointer<EmailRegisterScreen> self(this);
    setBusy(true);
    try {
        AuthProvider *auth = AuthProvider::instance();
        if (!auth)
            throw std::runtime_error("no authentication state");
        co_await auth->registerWithEmail(email, password);
        if (!self)
            co_return;
        // Cleared before popAll(), since the form may not outlive that call.
        setBusy(false);
        // Registered: back to the home screen, which now asks for the verification.
        if (Navigator *navigator = Navigator::instance())
            navigator->popAll();
        co_return;
    } catch (...) {
        showErrorSnackBar(self.data(), std::current_exception());
    }
    if (self)
        setBusy(false);
}

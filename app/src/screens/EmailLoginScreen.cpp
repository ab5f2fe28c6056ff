/*
 * Checks the sign-in form, signs in through AuthProvider and then returns to the root of the
 * navigation. The busy flag is raised for the length of the request and blocks a second submit as
 * well as the links to the other forms.
 */
#include "screens/EmailLoginScreen.h"

#include "providers/AuthProvider.h"
#include "services/MessageBars.h"
#include "services/Navigator.h"
#include "utils/Validators.h"

#include <QPointer>
#include <stdexcept>

void EmailLoginScreen::setBusy(bool busy)
{
    if (_busy == busy)
        return;
    _busy = busy;
    emit changed();
}

void EmailLoginScreen::submit(const QString &email, const QString &password)
{
    if (_busy)
        return;
    _emailError = validateEmail(email);
    _passwordError = validatePassword(password);
    // One signal after both checks, so the two messages appear or clear together.
    emit changed();
    if (!_emailError.isEmpty() || !_passwordError.isEmpty())
        return;
    _submit(email.trimmed(), password);
}

// The arguments are taken by value: submit() passes a temporary and returns at the first
// suspension, while the coroutine still needs the strings.
QCoro::Task<> EmailLoginScreen::_submit(QString email, QString password)
{
    QPointer<EmailLoginScreen> self(this);
    setBusy(true);
    try {
        AuthProvider *auth = AuthProvider::instance();
        if (!auth)
            throw std::runtime_error("no authentication state");
        co_await auth->signInWithEmail(email, password);
        if (!self)
            co_return;
        // Signed in: back to the home screen, which now shows what comes next.
        setBusy(false);
        // Done last, because leaving the form may destroy it; nothing after this touches the
        // object.
        if (Navigator *navigator = Navigator::instance())
            navigator->popAll();
        co_return;
    } catch (...) {
        showErrorSnackBar(self.data(), std::current_exception());
    }
    // Reached only after a failure: the form becomes usable again if it still exists.
    if (self)
        setBusy(false);
}

void EmailLoginScreen::openPasswordReset()
{
    if (!_busy)
        _open(QStringLiteral("PasswordResetScreen"));
}

void EmailLoginScreen::openRegister()
{
    if (!_busy)
        _open(QStringLiteral("EmailRegisterScreen"));
}

QCoro::Task<> EmailLoginScreen::_open(QString screen)
{
    QPointer<EmailLoginScreen> self(this);
    try {
        if (Navigator *navigator = Navigator::instance())
            co_await navigator->push(screen);
    } catch (...) {
        showErrorSnackBar(self.data(), std::current_exception());
    }
}

#include "screens/LoginScreen.h"

#include "providers/AuthProvider.h"
#include "services/MessageBars.h"
#include "services/Navigator.h"

#include <QPointer>
#include <stdexcept>

void LoginScreen::setBusy(bool busy)
{
    if (_busy == busy)
        return;
    _busy = busy;
    emit busyChanged();
}

void LoginScreen::signInWithGoogle()
{
    if (!_busy)
        _run(Action::Google);
}

void LoginScreen::signInAnonymously()
{
    if (!_busy)
        _run(Action::Anonymous);
}

void LoginScreen::openEmailLogin()
{
    if (!_busy)
        _openEmailLogin();
}

QCoro::Task<> LoginScreen::_run(Action action)
{
    QPointer<LoginScreen> self(this);
    setBusy(true);
    try {
        AuthProvider *auth = AuthProvider::instance();
        if (!auth)
            throw std::runtime_error("no authentication state");
        if (action == Action::Google)
            co_await auth->signInWithGoogle();
        else
            co_await auth->signInAnonymously();
    } catch (...) {
        showErrorSnackBar(self.data(), std::current_exception());
    }
    if (self)
        setBusy(false);
}

QCoro::Task<> LoginScreen::_openEmailLogin()
{
    try {
        if (Navigator *navigator = Navigator::instance())
            co_await navigator->push(QStringLiteral("EmailLoginScreen"));
    } catch (...) {
        showErrorSnackBar(nullptr, std::current_exception());
    }
}

/*
 * Starts a Google or anonymous sign-in, or opens the e-mail screen, unless a sign-in is already
 * running. _run() holds the busy flag for the whole attempt and the browser flag for Google only.
 * Cancelling drops the browser flag at once, but busy stays set until the awaited call ends.
 */
#include "screens/LoginScreen.h"

#include "providers/AuthProvider.h"
#include "services/MessageBars.h"
#include "services/Navigator.h"
#include "utils/DebugLog.h"
#include "utils/ErrorText.h"

#include <QPointer>
#include <stdexcept>

LoginScreen::~LoginScreen()
{
    // After cancelBrowserWait() the flag is already false, so the sign-in is not cancelled twice.
    if (_waitingForBrowser) {
        if (AuthProvider *auth = AuthProvider::instance())
            auth->cancelBrowserSignIn();
    }
}

void LoginScreen::setWaitingForBrowser(bool waiting)
{
    if (_waitingForBrowser == waiting)
        return;
    _waitingForBrowser = waiting;
    emit busyChanged();
}

void LoginScreen::cancelBrowserWait()
{
    if (!_waitingForBrowser)
        return;
    // Set before the provider is told, because the failed sign-in reads it in _run() to choose
    // between a message and a log line.
    _cancelled = true;
    setWaitingForBrowser(false);
    if (AuthProvider *auth = AuthProvider::instance())
        auth->cancelBrowserSignIn();
}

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
    // A cancel from an earlier attempt must not silence the errors of this one.
    _cancelled = false;
    setWaitingForBrowser(action == Action::Google);
    try {
        AuthProvider *auth = AuthProvider::instance();
        if (!auth)
            throw std::runtime_error("no authentication state");
        if (action == Action::Google)
            co_await auth->signInWithGoogle();
        else
            co_await auth->signInAnonymously();
    } catch (...) {
        // The user stopped it: what it ends with is no news to them.
        if (!self || !_cancelled)
            showErrorSnackBar(self.data(), std::current_exception());
        else
            debugLog(QString::fromUtf8("[LoginScreen] ブラウザでのログインを取り消しました: ")
                     + errorText(std::current_exception()));
    }
    // The screen may be gone after the await; its flags are reset only if it still exists.
    if (self) {
        setWaitingForBrowser(false);
        setBusy(false);
    }
}

// Needs no QPointer, since no member is used after the await.
QCoro::Task<> LoginScreen::_openEmailLogin()
{
    try {
        if (Navigator *navigator = Navigator::instance())
            co_await navigator->push(QStringLiteral("EmailLoginScreen"));
    } catch (...) {
        showErrorSnackBar(nullptr, std::current_exception());
    }
}

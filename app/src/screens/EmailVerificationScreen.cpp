/*
 * Finds out whether the address has been verified, on a timer and on request, and offers resending
 * the mail and signing out. All of these run through _run(), one at a time: while _busy is set, a
 * press or a timer tick is dropped, not queued. The timer keeps going, so a later tick makes up
 * for a lost one.
 */
#include "screens/EmailVerificationScreen.h"

#include "providers/AuthProvider.h"
#include "services/MessageBars.h"

#include <QPointer>
#include <stdexcept>

// The timer starts with the object, so the first automatic check comes one full interval later. A
// change in AuthProvider makes QML read the message again, as the address may differ.
EmailVerificationScreen::EmailVerificationScreen(QObject *parent)
    : QObject(parent)
{
    _timer.setInterval(defaultCheckIntervalMs);
    connect(&_timer, &QTimer::timeout, this, [this] { checkNow(true); });
    _timer.start();
    if (AuthProvider *auth = AuthProvider::instance())
        connect(auth, &AuthProvider::changed, this, &EmailVerificationScreen::messageChanged);
}

QString EmailVerificationScreen::message() const
{
    const AuthProvider *auth = AuthProvider::instance();
    const QString email = auth ? auth->email() : QString();
    return email
           + QStringLiteral(
               " 宛に確認メールを送信しました。\nメール内のリンクを開いて認証を完了してください。");
}

void EmailVerificationScreen::setCheckIntervalMs(int ms)
{
    // Zero is refused because a QTimer with that interval would fire continuously.
    if (ms <= 0 || ms == _timer.interval())
        return;
    // Starting with a new interval also restarts the countdown.
    _timer.start(ms);
    emit checkIntervalMsChanged();
}

void EmailVerificationScreen::setBusy(bool busy)
{
    if (_busy == busy)
        return;
    _busy = busy;
    emit busyChanged();
}

void EmailVerificationScreen::checkNow(bool silent)
{
    if (!_busy)
        _run(silent ? Action::SilentCheck : Action::Check);
}

void EmailVerificationScreen::resend()
{
    if (!_busy)
        _run(Action::Resend);
}

void EmailVerificationScreen::signOut()
{
    if (!_busy)
        _run(Action::SignOut);
}

QCoro::Task<> EmailVerificationScreen::_run(Action action)
{
    QPointer<EmailVerificationScreen> self(this);
    setBusy(true);
    try {
        AuthProvider *auth = AuthProvider::instance();
        if (!auth)
            throw std::runtime_error("no authentication state");
        switch (action) {
        case Action::Check:
        case Action::SilentCheck: {
            const bool verified = co_await auth->checkEmailVerified();
            // Only the button reports "not yet"; a verified address shows nothing here.
            if (!verified && action == Action::Check)
                showInfoSnackBar(self.data(), QStringLiteral("まだ確認が完了していません"));
            break;
        }
        case Action::Resend:
            co_await auth->resendEmailVerification();
            showInfoSnackBar(self.data(), QStringLiteral("確認メールを再送信しました"));
            break;
        case Action::SignOut:
            co_await auth->signOut();
            break;
        }
    } catch (...) {
        // A failed silent check is swallowed; otherwise being offline would bring up an error bar
        // at every tick.
        if (action != Action::SilentCheck)
            showErrorSnackBar(self.data(), std::current_exception());
    }
    if (self)
        setBusy(false);
}

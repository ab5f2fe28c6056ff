/*
 * Takes the app from the start page to either the ban notice or the running shell. run() first
 * starts the identity service, then lets isBanned() ask the backend about a remembered user, and
 * only then calls startShell(), so a banned user never gets a shell. The phase and the first-frame
 * flag share the changed() signal, so a listener must read the value it needs again on each
 * emission.
 */
#include "AppStart.h"

#include "app.h"
#include "constants.h"
#include "platform/Platform.h"
#include "services/ApiService.h"
#include "services/AuthService.h"
#include "services/DeviceService.h"
#include "utils/DebugLog.h"
#include "utils/Detached.h"
#include "utils/ErrorText.h"

AppStart::AppStart(ThemeProvider *theme, AuthService *auth, ApiService *api, QObject *parent)
    : QObject(parent)
    , _theme(theme)
    , _auth(auth ? auth : &AuthService::instance())
    , _api(api ? api : &ApiService::instance())
{}

QCoro::Task<> AppStart::run()
{
    // This object may be destroyed while the coroutine is suspended, so self is tested after each
    // co_await before a member is used.
    QPointer<AppStart> self(this);
    if (FirebaseCore *core = Platform::firebaseCore()) {
        const FirebaseOptions options{QString::fromUtf8(constants::firebaseApiKey),
                                      QString::fromUtf8(constants::firebaseAppId),
                                      QString::fromUtf8(constants::firebaseMessagingSenderId),
                                      QString::fromUtf8(constants::firebaseProjectId)};
        const auto result = co_await core->initializeApp(options);
        if (!self)
            co_return;
        // Without the identity service nobody is signed in; the shell then offers sign-in
        // rather than leaving the start page up for good.
        if (!result.ok())
            debugLog(QStringLiteral("[main] Firebase初期化失敗: ") + result.error->code);
    } else {
        debugLog(QStringLiteral("[main] Firebase初期化失敗: no identity plug-in"));
    }

    const bool banned = co_await isBanned();
    if (!self)
        co_return;
    if (banned) {
        _phase = Phase::Banned;
        emit changed();
        co_return;
    }
    startShell();
}

QCoro::Task<bool> AppStart::isBanned()
{
    if (!_auth->currentUser())
        co_return false;
    try {
        const QString udid = DeviceService::getIdentifier();
        const QJsonObject reply = co_await _api->authSync(udid, _auth->currentProviders());
        const QJsonValue banned = reply.value(QStringLiteral("is_banned"));
        // Missing and null count as not banned. Another type, such as 1 or "true", throws into the
        // catch below, which logs it and lets the user through.
        if (!banned.isBool() && !banned.isNull() && !banned.isUndefined())
            throw std::runtime_error("is_banned is not a boolean");
        co_return banned.toBool(false);
    } catch (...) {
        debugLog(QStringLiteral("[main] /auth/sync失敗（OK扱いで継続）: ")
                 + errorText(std::current_exception()));
    }
    co_return false;
}

void AppStart::startShell()
{
    // Assigned before the phase changes, so a handler of changed() that sees Running finds shell()
    // set.
    _shell = new MyApp(_theme, _auth, _api, this);
    _phase = Phase::Running;
    emit changed();
    startDetached(_shell->_initialize(), "main");
}

void AppStart::setFirstFrameShown()
{
    if (_firstFrameShown)
        return;
    _firstFrameShown = true;
    emit changed();
}

MyApp *AppStart::shell() const
{
    // Null until startShell() has run, and so for a banned user too.
    return _shell;
}

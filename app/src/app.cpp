/*
 * Creates the providers, publishes them as singletons and keeps coin and subscription state in
 * step with the signed-in user. The constructor wires everything, _initialize() fills the
 * providers once, and _syncWithAuth() and _onResumed() react to later events. _lastUid holds the
 * user last seen, so that repeated signals for the same user do not repeat the sign-in work.
 */
#include "app.h"

#include "providers/AppDataProvider.h"
#include "providers/AuthProvider.h"
#include "providers/PurchasesProvider.h"
#include "providers/RulesProvider.h"
#include "providers/SubscriptionProvider.h"
#include "providers/ThemeProvider.h"
#include "services/ApiService.h"
#include "utils/DebugLog.h"
#include "utils/Detached.h"
#include "utils/ErrorText.h"

#include <QGuiApplication>
#include <QPointer>

// The callbacks choose the service on each call, not here, so a passed api must stay alive as long
// as the providers can call it. The providers created here are children of the shell; the theme is
// only borrowed.
MyApp::MyApp(ThemeProvider *theme, AuthService *auth, ApiService *api, QObject *parent)
    : QObject(parent)
    , _authProvider(new AuthProvider(auth, api, this))
    , _purchasesProvider(new PurchasesProvider(
          [api] { return (api ? *api : ApiService::instance()).getCoinBalance(); }, this))
    , _subscriptionProvider(new SubscriptionProvider(
          [api] { return (api ? *api : ApiService::instance()).getSubscription(); },
          [api](bool enabled) {
              return (api ? *api : ApiService::instance()).setSubscriptionAutoRenew(enabled);
          },
          this))
    , _appDataProvider(new AppDataProvider(
          [api] { return (api ? *api : ApiService::instance()).getServerStatus(); }, this))
    , _themeProvider(theme)
    , _rulesProvider(new RulesProvider(this))
{
    AuthProvider::setInstance(_authProvider);
    PurchasesProvider::setInstance(_purchasesProvider);
    SubscriptionProvider::setInstance(_subscriptionProvider);
    AppDataProvider::setInstance(_appDataProvider);
    ThemeProvider::setInstance(_themeProvider);
    RulesProvider::setInstance(_rulesProvider);

    // Recorded before connecting, so a first change for a user who is already signed in does not
    // count as a sign-in; _initialize() makes the onSignedIn() call for that user.
    _lastUid = _authProvider->user() ? std::optional<QString>(_authProvider->uid()) : std::nullopt;
    connect(_authProvider, &AuthProvider::changed, this, &MyApp::_syncWithAuth);
    // Only a GUI application has a state (tests may run the shell in a plain core application).
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        _wasActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
        connect(gui, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            // "Back to the foreground": active again after having been something else.
            if (state == Qt::ApplicationActive && !_wasActive)
                _onResumed();
            // Updated after the test, which needs the previous state: Active, Inactive, Active
            // resumes once.
            _wasActive = state == Qt::ApplicationActive;
        });
    }
}

MyApp::~MyApp()
{
    // The singletons must not outlive the shell's objects.
    AuthProvider::setInstance(nullptr);
    PurchasesProvider::setInstance(nullptr);
    SubscriptionProvider::setInstance(nullptr);
    AppDataProvider::setInstance(nullptr);
    // ThemeProvider stays registered, because the theme is passed in and outlives the shell; its
    // owner clears that entry.
    RulesProvider::setInstance(nullptr);
}

QCoro::Task<> MyApp::_initialize()
{
    QPointer<MyApp> self(this);
    try {
        // Start-up usually read it already so that the first frame wears it; reading it again
        // would only rebuild and re-animate the same theme.
        if (!_themeProvider->loaded())
            _themeProvider->loadPersisted();
        _appDataProvider->loadPersisted();
        _rulesProvider->load();
        co_await _subscriptionProvider->loadCached();
        if (!self)
            co_return;
        if (_authProvider->user())
            co_await _purchasesProvider->onSignedIn(_authProvider->uid());
        else
            co_await _purchasesProvider->refreshCoinBalance();
    } catch (...) {
        debugLog(QStringLiteral("[MyApp] 起動処理を中断: ") + errorText(std::current_exception()));
        co_return;
    }
    // The self test also covers the last awaits in the block above, which have no check of their
    // own.
    if (!self || !_authProvider->user())
        co_return;
    try {
        co_await _authProvider->syncAccount();
        if (!self)
            co_return;
        co_await _authProvider->refreshAccount();
        if (!self)
            co_return;
        co_await _subscriptionProvider->refresh();
    } catch (...) {
        // Screens fetch what they need again when they open.
    }
}

void MyApp::_syncWithAuth()
{
    const std::optional<QString> uid =
        _authProvider->user() ? std::optional<QString>(_authProvider->uid()) : std::nullopt;
    if (!uid) {
        if (_lastUid) {
            // Reset first, so onSignedOut() starts once per sign-out, while the clear() below runs
            // on every signed-out change.
            _lastUid.reset();
            startDetached(_purchasesProvider->onSignedOut(), "MyApp");
        }
        _subscriptionProvider->clear();
        return;
    }
    // None to A and A to B are changes, A to A is not. A direct switch from A to B goes straight
    // to onSignedIn() for B.
    const bool changed = uid != _lastUid;
    _lastUid = uid;
    if (changed)
        startDetached(_purchasesProvider->onSignedIn(*uid), "MyApp");
    // A loaded account already carries its subscription, so no request is needed. Without one,
    // fetch only when the user changed, or each signal would cost a request.
    if (const auto &account = _authProvider->account())
        _subscriptionProvider->_apply(account->subscription);
    else if (changed)
        startDetached(_subscriptionProvider->refresh(), "MyApp");
}

void MyApp::_onResumed()
{
    if (_authProvider->user())
        startDetached(_subscriptionProvider->refresh(), "MyApp");
}

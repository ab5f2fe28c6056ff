#pragma once

#include <QCoroTask>
#include <QObject>
#include <optional>

class ApiService;
class AuthService;
class AuthProvider;
class PurchasesProvider;
class SubscriptionProvider;
class AppDataProvider;
class ThemeProvider;
class RulesProvider;

// The application shell once start-up has let the user through: one instance of every shared
// state notifier, published to the views by type, kept in step with the signed-in user.
class MyApp : public QObject
{
    Q_OBJECT

public:
    // `theme` already drives the window's colours; the shell adopts it in its place in the order.
    // `auth` and `api` default to the process's services.
    MyApp(ThemeProvider *theme, AuthService *auth = nullptr, ApiService *api = nullptr,
          QObject *parent = nullptr);
    ~MyApp() override;

    AuthProvider *authProvider() const { return _authProvider; }
    PurchasesProvider *purchasesProvider() const { return _purchasesProvider; }
    SubscriptionProvider *subscriptionProvider() const { return _subscriptionProvider; }
    AppDataProvider *appDataProvider() const { return _appDataProvider; }
    ThemeProvider *themeProvider() const { return _themeProvider; }
    RulesProvider *rulesProvider() const { return _rulesProvider; }

    // Stored values, then the coin balance, then (signed in) the account calls. Steps 1 to 5
    // end the sequence on a failure; failures of the account calls are ignored.
    QCoro::Task<> _initialize();
    // Runs on every change of the authentication state.
    void _syncWithAuth();
    // The application came back to the foreground.
    void _onResumed();

private:
    AuthProvider *_authProvider;
    PurchasesProvider *_purchasesProvider;
    SubscriptionProvider *_subscriptionProvider;
    AppDataProvider *_appDataProvider;
    ThemeProvider *_themeProvider;
    RulesProvider *_rulesProvider;
    std::optional<QString> _lastUid;
    bool _wasActive = false;
};

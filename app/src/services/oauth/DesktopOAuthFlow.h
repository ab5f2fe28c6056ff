#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class DesktopOAuthRun;

// What a finished sign-in hands back.
struct OAuthTokens
{
    QString accessToken;
    // Empty when the token endpoint sent none; the caller decides what that means.
    QString idToken;
    // Only for providers configured to hand it on (Sign in with Apple).
    QString authorizationCode;
};

// OAuth sign-in for installed applications: the authorisation page opens in the system
// browser, the answer comes back to a one-shot listener on a loopback port, and the code is
// exchanged (with PKCE) at the token endpoint.
//
// signInOnline() outcomes:
// - tokens: the user allowed and the token endpoint answered with an access token;
// - none: the user refused (access_denied), the time limit passed before the exchange was
//   done, or signOut() / destruction stopped the flow;
// - NetworkException: the loopback port is taken, no browser could be opened, the token
//   endpoint could not be reached or did not answer within tokenRequestTimeout, answered 5xx
//   or another unexpected status (redirects are not followed), or sent an answer that is not
//   a token answer; also a second call while one is running (the first goes on);
// - AuthException: the authorisation server answered the redirect with an error other than
//   access_denied, or the token endpoint refused the code (400/401).
// Whatever happens, the port is closed when the call returns.
class DesktopOAuthFlow : public QObject
{
    Q_OBJECT

public:
    // The caller's token persistence; any of them may be empty.
    struct TokenStore
    {
        std::function<void(const QString &tokenText)> store;
        std::function<std::optional<QString>()> load;
        std::function<void()> remove;
    };

    struct Settings
    {
        QUrl authorizationUrl;
        QUrl tokenUrl;
        QString clientId;
        // Sent to the token endpoint when set; never logged.
        QString clientSecret;
        QStringList scopes;
        quint16 port = 0;
        QString redirectPath = QStringLiteral("/");
        // The whole exchange, from opening the browser to the token answer.
        std::chrono::milliseconds timeLimit{300000};
        // The token request alone, within the time limit.
        std::chrono::milliseconds tokenRequestTimeout{30000};
        // Added to the authorisation address after the standard parameters, which they never
        // replace.
        QList<std::pair<QString, QString>> extraParameters;
        bool returnAuthorizationCode = false;
        TokenStore tokenStore;
    };

    explicit DesktopOAuthFlow(Settings settings, QObject *parent = nullptr);
    ~DesktopOAuthFlow() override;

    const Settings &settings() const { return _settings; }
    // The redirect address for the configured port (port 0 takes any free one per run).
    QString redirectUri() const;
    bool isRunning() const;

    // Tokens from the caller's store when it offers some, else the browser flow.
    QCoro::Task<std::optional<OAuthTokens>> signIn();
    // Always the browser flow.
    QCoro::Task<std::optional<OAuthTokens>> signInOnline();
    // Stops a running flow at once: the port closes and the flow returns none.
    void cancel();
    // Stops a running flow (it returns none) and asks the store to forget its token.
    void signOut();

    // The token endpoint's answer read as tokens; none when it is not one.
    static std::optional<OAuthTokens> parseTokenAnswer(const QByteArray &body);

private:
    QUrl authorizationAddress(const QString &redirectUri, const QString &state,
                              const QString &challenge) const;

    Settings _settings;
    std::shared_ptr<bool> _alive;
    std::weak_ptr<DesktopOAuthRun> _running;
};

#include "services/oauth/OAuthSignIns.h"

#include "constants.h"

DesktopOAuthFlow::Settings OAuthSignIns::desktopGoogleSettings(DesktopOAuthFlow::TokenStore store)
{
    DesktopOAuthFlow::Settings s;
    s.authorizationUrl = QUrl(QString::fromUtf8(constants::googleAuthUrl));
    s.tokenUrl = QUrl(QString::fromUtf8(constants::googleTokenUrl));
    s.clientId = QString::fromUtf8(constants::googleClientId);
    // Google's desktop clients have a secret that is not confidential by design; it still
    // stays out of source and logs.
    s.clientSecret = QString::fromUtf8(constants::googleClientSecret);
    s.scopes = {QStringLiteral("openid"), QStringLiteral("https://www.googleapis.com/auth/userinfo.email"),
                QStringLiteral("https://www.googleapis.com/auth/userinfo.profile")};
    s.port = googleLoopbackPort;
    s.timeLimit = timeLimit;
    s.tokenStore = std::move(store);
    return s;
}

DesktopOAuthFlow::Settings OAuthSignIns::appleSettings(DesktopOAuthFlow::TokenStore store)
{
    DesktopOAuthFlow::Settings s;
    s.authorizationUrl = QUrl(QString::fromUtf8(constants::appleAuthUrl));
    s.tokenUrl = QUrl(QString::fromUtf8(constants::appleTokenUrl));
    s.clientId = QString::fromUtf8(constants::appleClientId);
    s.scopes = {QStringLiteral("email"), QStringLiteral("name")};
    s.port = appleLoopbackPort;
    s.timeLimit = timeLimit;
    // Apple sends the answer back as a form post when names or e-mail are asked for.
    s.extraParameters = {{QStringLiteral("response_mode"), QStringLiteral("form_post")}};
    s.returnAuthorizationCode = true;
    s.tokenStore = std::move(store);
    return s;
}

std::unique_ptr<DesktopOAuthFlow> makeDesktopGoogleSignIn(DesktopOAuthFlow::TokenStore store)
{
    return std::make_unique<DesktopOAuthFlow>(OAuthSignIns::desktopGoogleSettings(std::move(store)));
}

std::unique_ptr<DesktopOAuthFlow> makeAppleSignIn(DesktopOAuthFlow::TokenStore store)
{
    return std::make_unique<DesktopOAuthFlow>(OAuthSignIns::appleSettings(std::move(store)));
}

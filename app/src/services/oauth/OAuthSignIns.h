#pragma once

#include "services/oauth/DesktopOAuthFlow.h"

#include <memory>

// The two configured sign-in components. Their addresses, client ids and the Google client
// secret come from the build configuration.
namespace OAuthSignIns {

inline constexpr quint16 googleLoopbackPort = 2037;
// Beside Google's, so both can be allowed through a local firewall together.
inline constexpr quint16 appleLoopbackPort = 2038;
inline constexpr std::chrono::milliseconds timeLimit{300000};

DesktopOAuthFlow::Settings desktopGoogleSettings(DesktopOAuthFlow::TokenStore store);
DesktopOAuthFlow::Settings appleSettings(DesktopOAuthFlow::TokenStore store);

} // namespace OAuthSignIns

// Google's flow for installed applications: openid, e-mail and basic profile.
std::unique_ptr<DesktopOAuthFlow> makeDesktopGoogleSignIn(DesktopOAuthFlow::TokenStore store);
// Sign in with Apple: e-mail and full name; hands on the authorization code as well.
std::unique_ptr<DesktopOAuthFlow> makeAppleSignIn(DesktopOAuthFlow::TokenStore store);

#include "services/AuthService.h"

#include "platform/Platform.h"
#include "services/ApiExceptions.h"

AuthService &AuthService::instance()
{
    static AuthService service;
    return service;
}

QCoro::Task<QString> AuthService::getIdToken(bool forceRefresh)
{
    IdentityProvider *provider = Platform::identityProvider();
    if (provider == nullptr || !provider->currentUser())
        throw AuthException();
    const auto result = co_await provider->getIdToken(forceRefresh);
    if (!result.ok())
        throw NetworkException(QStringLiteral("getIdToken: ") + result.error->code);
    if (!result.value || result.value->isEmpty())
        throw AuthException();
    co_return *result.value;
}

#pragma once

#include <QCoroTask>
#include <QString>

// The only code that talks to the identity service. One instance for the process.
class AuthService
{
public:
    static AuthService &instance();

    // The signed-in user's ID token for the backend. No signed-in user, or no token: throws
    // AuthException; the identity service failing to produce one: NetworkException.
    QCoro::Task<QString> getIdToken(bool forceRefresh = false);

private:
    AuthService() = default;
};

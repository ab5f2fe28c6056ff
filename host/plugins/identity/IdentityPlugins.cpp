/*
 * Builds the secure store and the sign-in client for one owner; the store comes first because the
 * client's constructor takes the pointer to it.
 */
#include "identity/IdentityPlugins.h"

#include "SecureStoreKeychain.h"
#include "constants.h"
#include "identity/FirebaseAuthClient.h"

IdentityPlugins createIdentityPlugins(QObject *owner)
{
    IdentityPlugins plugins;
    plugins.secureStore = new SecureStoreKeychain(QStringLiteral("Zelora"), std::chrono::seconds(5), owner);
    plugins.firebase =
        new FirebaseAuthClient(plugins.secureStore, QUrl(QString::fromUtf8(constants::identityToolkitUrl)),
                               QUrl(QString::fromUtf8(constants::secureTokenUrl)), owner);
    return plugins;
}

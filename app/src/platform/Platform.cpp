/*
 * Holds one process-wide registry pointer and finds plug-ins in it by name; a getter returns null
 * before setRegistry has run, when the name is not registered, or when the plug-in lacks the
 * interface.
 */
#include "platform/Platform.h"

namespace {
// Borrowed: setRegistry swaps the pointer and deletes nothing.
PlatformRegistry *g_registry = nullptr;
}

void Platform::setRegistry(PlatformRegistry *registry)
{
    g_registry = registry;
}

PlatformRegistry *Platform::registry()
{
    return g_registry;
}

UrlLauncher *Platform::urlLauncher()
{
    return g_registry ? g_registry->find<UrlLauncher>(QStringLiteral("url_launcher")) : nullptr;
}

DeviceIdentifier *Platform::deviceIdentifier()
{
    return g_registry ? g_registry->find<DeviceIdentifier>(QStringLiteral("device_info")) : nullptr;
}

FirebaseCore *Platform::firebaseCore()
{
    return g_registry ? g_registry->find<FirebaseCore>(QStringLiteral("firebase_core")) : nullptr;
}

IdentityProvider *Platform::identityProvider()
{
    return g_registry ? g_registry->find<IdentityProvider>(QStringLiteral("firebase_auth")) : nullptr;
}

#pragma once

#include "platform/IdentityProvider.h"
#include "platform/PlatformInterfaces.h"
#include "platform/PlatformRegistry.h"

// Where application code finds the host's platform plug-ins.
namespace Platform {
void setRegistry(PlatformRegistry *registry);
PlatformRegistry *registry();
UrlLauncher *urlLauncher();
DeviceIdentifier *deviceIdentifier();
FirebaseCore *firebaseCore();
IdentityProvider *identityProvider();
} // namespace Platform

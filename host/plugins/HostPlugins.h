#pragma once

#include "platform/PlatformInterfaces.h"

#include <QObject>

class PlatformRegistry;

// Opens web addresses in the system browser. Only http and https (and mailto where the caller
// asks for it) are handed to the system; anything else is refused with a diagnostic line.
class UrlLauncherPlugin
    : public QObject
    , public UrlLauncher
{
    Q_OBJECT
    Q_INTERFACES(UrlLauncher)

public:
    using QObject::QObject;
    bool openUrl(const QUrl &url, bool allowMailto = false) override;
    static bool isAllowed(const QUrl &url, bool allowMailto);
};

// The machine's own identifier, where the platform has one.
class DeviceIdentifierPlugin
    : public QObject
    , public DeviceIdentifier
{
    Q_OBJECT
    Q_INTERFACES(DeviceIdentifier)

public:
    using QObject::QObject;
    QString deviceId() override;
};

// Registers the host's plug-ins in their fixed order; `owner` keeps them alive.
void registerHostPlugins(PlatformRegistry &registry, QObject *owner);

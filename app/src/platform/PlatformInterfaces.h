#pragma once

#include <QString>
#include <QUrl>
#include <QtPlugin>

// Small interfaces the host implements with the platform's own facilities. Application code
// calls these instead of the platform, so tests can put fakes in their place.

class UrlLauncher
{
public:
    virtual ~UrlLauncher() = default;
    // Opens an http or https address (and mailto when allowMailto) in the external browser.
    // Anything else is refused. Returns whether the platform accepted the request.
    virtual bool openUrl(const QUrl &url, bool allowMailto = false) = 0;
};

class DeviceIdentifier
{
public:
    virtual ~DeviceIdentifier() = default;
    // A stable identifier of this machine, or an empty text when the platform has none.
    virtual QString deviceId() = 0;
};

#define VellixUrlLauncher_iid "app.vellix.UrlLauncher/1"
#define VellixDeviceIdentifier_iid "app.vellix.DeviceIdentifier/1"
Q_DECLARE_INTERFACE(UrlLauncher, VellixUrlLauncher_iid)
Q_DECLARE_INTERFACE(DeviceIdentifier, VellixDeviceIdentifier_iid)

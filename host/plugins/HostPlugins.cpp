#include "HostPlugins.h"

#include "SecureStoreKeychain.h"
#include "identity/FirebaseAuthClient.h"
#include "identity/IdentityPlugins.h"
#include "platform/PlatformRegistry.h"

#include <QDebug>
#include <QDesktopServices>
#include <QSysInfo>

bool UrlLauncherPlugin::isAllowed(const QUrl &url, bool allowMailto)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    return allowMailto && scheme == QLatin1String("mailto") && !url.path().isEmpty();
}

bool UrlLauncherPlugin::openUrl(const QUrl &url, bool allowMailto)
{
    if (!isAllowed(url, allowMailto)) {
        // Only the scheme: the rest of a refused address may carry anything.
        qDebug().noquote() << QStringLiteral("[UrlLauncher] 開けないアドレスを拒否しました (scheme: %1)")
                                  .arg(url.scheme().isEmpty() ? QStringLiteral("-") : url.scheme());
        return false;
    }
    return QDesktopServices::openUrl(url);
}

QString DeviceIdentifierPlugin::deviceId()
{
    return QString::fromLatin1(QSysInfo::machineUniqueId());
}

void registerHostPlugins(PlatformRegistry &registry, QObject *owner)
{
    // In the fixed order of PlatformRegistry::order(). The file selector and web view support
    // register in their places as they are added.
    const IdentityPlugins identity = createIdentityPlugins(owner);
    registry.add(QStringLiteral("secure_store"), identity.secureStore);
    registry.add(QStringLiteral("firebase_auth"), identity.firebase);
    registry.add(QStringLiteral("firebase_core"), identity.firebase);
    registry.add(QStringLiteral("device_info"), new DeviceIdentifierPlugin(owner));
    registry.add(QStringLiteral("url_launcher"), new UrlLauncherPlugin(owner));
}

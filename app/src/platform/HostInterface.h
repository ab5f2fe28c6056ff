#pragma once

#include <QString>
#include <QStringList>

class QQuickView;
class PlatformRegistry;

// What the host hands to the application library's entry point. Both sides are built from
// this header by the same compiler; the version guards against a stale library.
struct VellixHostContext
{
    static constexpr int currentVersion = 1;

    int version = currentVersion;
    QQuickView *view = nullptr; // the one window, owned by the host
    QStringList arguments;      // command line without the program path
    QString dataDir;            // "data" next to the executable
    QString assetsDir;          // dataDir + "/assets"
    PlatformRegistry *platform = nullptr;
};

// The smallest window every screen fits in: the narrow layout's five tabs and raised circle
// at 360 px wide, the introduction and the rules agreement at 520 px high.
inline constexpr int vellixMinimumWindowWidth = 360;
inline constexpr int vellixMinimumWindowHeight = 520;

// The library's exported entry point: returns 0 when the view is ready to be shown.
using VellixAppMain = int (*)(VellixHostContext *context);
inline constexpr char vellixAppMainSymbol[] = "vellix_app_main";

/*
 * Converts a window rectangle from logical to physical pixels: the monitor nearest to the logical
 * origin supplies the DPI, and origin and size are multiplied by the same factor.
 */
#include "WinPlacement.h"

#include <windows.h>

#include <shellscalingapi.h>

namespace hostwin::native {

WindowRect scaleForDpi(const WindowRect &logical, unsigned dpi)
{
    const double scale = static_cast<double>(dpi == 0 ? kBaseDpi : dpi) / kBaseDpi;
    // The cast cuts toward zero, so at 144 dpi a y of -3 gives -4.5 and becomes -4, not -5.
    const auto scaled = [scale](int value) { return static_cast<int>(value * scale); };
    return {scaled(logical.x), scaled(logical.y), scaled(logical.width), scaled(logical.height)};
}

unsigned dpiOfMonitorNearest(int x, int y)
{
    const HMONITOR monitor = ::MonitorFromPoint(POINT{x, y}, MONITOR_DEFAULTTONEAREST);
    UINT dpiX = 0;
    UINT dpiY = 0;
    if (monitor == nullptr || FAILED(::GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY))
        || dpiX == 0)
        return kBaseDpi;
    return dpiX;
}

WindowRect physicalWindowRect(const WindowRect &logical)
{
    return scaleForDpi(logical, dpiOfMonitorNearest(logical.x, logical.y));
}

} // namespace hostwin::native

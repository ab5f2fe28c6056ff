/*
 * Makes a window's title bar follow the user's light or dark app setting: a registry read gives an
 * optional number, that becomes an optional choice, and the choice goes to the window manager. An
 * empty optional ends the path early, so an unreadable setting never touches the window.
 */
#include "WinTitleBar.h"

#include <dwmapi.h>

namespace hostwin::native {

namespace {
constexpr wchar_t kPersonalizeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kLightThemeValue[] = L"AppsUseLightTheme";
} // namespace

std::optional<DWORD> readAppsUseLightTheme(HKEY userRoot)
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    // RRF_RT_REG_DWORD alone: a 4-byte REG_BINARY or a REG_SZ "0" is not the setting.
    const LSTATUS status =
        ::RegGetValueW(userRoot, kPersonalizeKey, kLightThemeValue, RRF_RT_REG_DWORD, nullptr, &value, &size);
    if (status != ERROR_SUCCESS || size != sizeof(value))
        return std::nullopt;
    return value;
}

std::optional<bool> darkTitleBarFor(std::optional<DWORD> appsUseLightTheme)
{
    if (!appsUseLightTheme)
        return std::nullopt;
    // Nonzero numbers all count as light, so 2 gives false just as 1 does.
    return *appsUseLightTheme == 0;
}

bool setImmersiveDarkMode(HWND window, bool dark, DwmSetWindowAttributeFn setAttribute)
{
    if (setAttribute == nullptr)
        setAttribute = &::DwmSetWindowAttribute;
    // The attribute is passed as a four-byte BOOL, so the C++ bool is converted first and the size
    // matches.
    const BOOL value = dark ? TRUE : FALSE;
    if (SUCCEEDED(setAttribute(window, kDwmImmersiveDarkMode, &value, sizeof(value))))
        return true;
    return SUCCEEDED(setAttribute(window, kDwmImmersiveDarkModeBefore20H1, &value, sizeof(value)));
}

TitleBarResult applyTitleBarTheme(HWND window, HKEY userRoot, DwmSetWindowAttributeFn setAttribute)
{
    const std::optional<bool> dark = darkTitleBarFor(readAppsUseLightTheme(userRoot));
    if (!dark)
        return TitleBarResult::Unchanged;
    return setImmersiveDarkMode(window, *dark, setAttribute) ? TitleBarResult::Applied
                                                             : TitleBarResult::Refused;
}

} // namespace hostwin::native

#pragma once

#include <windows.h>

#include <optional>

namespace hostwin::native {

// "AppsUseLightTheme" under <userRoot>\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize,
// only when it is a 32-bit number. Tests pass a scratch key as the root.
std::optional<DWORD> readAppsUseLightTheme(HKEY userRoot = HKEY_CURRENT_USER);

// Whether the title bar should be dark; nothing when the setting could not be read, in which
// case the window keeps its default.
std::optional<bool> darkTitleBarFor(std::optional<DWORD> appsUseLightTheme);

using DwmSetWindowAttributeFn = HRESULT(WINAPI *)(HWND, DWORD, LPCVOID, DWORD);

// Attribute numbers of the immersive dark mode: 20 since Windows 10 20H1, 19 before.
constexpr DWORD kDwmImmersiveDarkMode = 20;
constexpr DWORD kDwmImmersiveDarkModeBefore20H1 = 19;

// Sets the dark mode attribute, falling back to the older number; true when one was accepted.
bool setImmersiveDarkMode(HWND window, bool dark, DwmSetWindowAttributeFn setAttribute = nullptr);

enum class TitleBarResult {
    Unchanged, // the setting could not be read
    Applied,
    Refused, // the window manager accepted neither attribute
};

// Reads the setting and applies it to the window.
TitleBarResult applyTitleBarTheme(HWND window, HKEY userRoot = HKEY_CURRENT_USER,
                                  DwmSetWindowAttributeFn setAttribute = nullptr);

} // namespace hostwin::native

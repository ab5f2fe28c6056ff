#include "WinMessages.h"

#include <cwchar>

namespace hostwin::native {

HostMessage classifyMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DWMCOLORIZATIONCOLORCHANGED:
        return HostMessage::ThemeChanged;
    case WM_SETTINGCHANGE: {
        // Switching the app colour mode announces itself as "ImmersiveColorSet"; the
        // colourisation message does not always follow it.
        const auto *area = reinterpret_cast<const wchar_t *>(lParam);
        if (wParam == 0 && area != nullptr && std::wcscmp(area, L"ImmersiveColorSet") == 0)
            return HostMessage::ThemeChanged;
        return HostMessage::Other;
    }
    case WM_FONTCHANGE:
        return HostMessage::FontsChanged;
    default:
        return HostMessage::Other;
    }
}

} // namespace hostwin::native

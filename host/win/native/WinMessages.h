#pragma once

#include <windows.h>

namespace hostwin::native {

enum class HostMessage {
    Other,
    ThemeChanged, // re-read the title bar theme
    FontsChanged, // fonts were installed or removed
};

// What a top-level window message means to the host.
HostMessage classifyMessage(UINT message, WPARAM wParam, LPARAM lParam);

} // namespace hostwin::native

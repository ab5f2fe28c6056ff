#pragma once

namespace hostwin::native {

struct WindowRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const WindowRect &, const WindowRect &) = default;
};

constexpr unsigned kBaseDpi = 96;

// The host window's place in logical pixels: its outer frame, as Win32 creates windows.
constexpr WindowRect kLogicalWindowRect{10, 10, 1280, 720};

// Multiplies origin and size by dpi / 96 and truncates each value. A dpi of 0 (the query
// failed) counts as 96.
WindowRect scaleForDpi(const WindowRect &logical, unsigned dpi);

// Effective DPI of the monitor nearest to a point (in physical pixels); 96 when it cannot
// be read.
unsigned dpiOfMonitorNearest(int x, int y);

// Where the host window goes: the monitor nearest to its origin decides the scale.
WindowRect physicalWindowRect(const WindowRect &logical = kLogicalWindowRect);

} // namespace hostwin::native

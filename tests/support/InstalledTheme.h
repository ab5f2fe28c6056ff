#pragma once

#include "providers/ThemeProvider.h"
#include "theme/ActiveTheme.h"

#include <optional>

// A theme provider and the active theme over it, installed as the process's instances while
// alive. A mode given here is set before the active theme exists, so the window starts in it
// instead of blending towards it.
struct InstalledTheme
{
    ThemeProvider provider;
    ActiveTheme active;

    explicit InstalledTheme(std::optional<ThemeProvider::ThemeMode> mode = std::nullopt)
        : active(withMode(provider, mode))
    {
        ThemeProvider::setInstance(&provider);
        ActiveTheme::setInstance(&active);
    }
    ~InstalledTheme()
    {
        ActiveTheme::setInstance(nullptr);
        ThemeProvider::setInstance(nullptr);
    }
    InstalledTheme(const InstalledTheme &) = delete;
    InstalledTheme &operator=(const InstalledTheme &) = delete;

private:
    static ThemeProvider *withMode(ThemeProvider &provider, std::optional<ThemeProvider::ThemeMode> mode)
    {
        if (mode)
            provider.setThemeMode(*mode);
        return &provider;
    }
};

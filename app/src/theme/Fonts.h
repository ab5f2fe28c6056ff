#pragma once

namespace Fonts {
// Registers the fonts of the assets directory and makes "ZenMaruGothic" the application font.
// Returns false when a font could not be loaded (text then falls back to the system font).
bool load();
} // namespace Fonts

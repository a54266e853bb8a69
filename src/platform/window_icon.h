#pragma once
// The game's own icon, embedded: set on the window, and written out as the
// desktop icon by tools/make_icon.
#include <cstdint>

inline constexpr int WINDOW_ICON_SIZE = 48;

// WINDOW_ICON_SIZE x WINDOW_ICON_SIZE opaque 0xAARRGGBB pixels, row-major from the top left.
const uint32_t* window_icon_pixels();

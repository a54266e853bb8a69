/*
 * Gives the drawing code named pixel values, fully opaque except for black.
 */
#pragma once
// The game's colours, 0xAARRGGBB.
#include <cstdint>

// The alpha byte is 0 here, not 0xFF, so alpha blending would treat this value as transparent.
inline constexpr uint32_t COLOR_BLACK = 0;
inline constexpr uint32_t COLOR_BLUE = 0xFF0000FF;
inline constexpr uint32_t COLOR_CYAN = 0xFF00FFFF;
inline constexpr uint32_t COLOR_DARK_CYAN = 0xFF007F7F;
inline constexpr uint32_t COLOR_GREEN = 0xFF00FF00;
inline constexpr uint32_t COLOR_MAGENTA = 0xFFFF00FF;
inline constexpr uint32_t COLOR_RED = 0xFFFF0000;
inline constexpr uint32_t COLOR_WHITE = 0xFFFFFFFF;
inline constexpr uint32_t COLOR_YELLOW = 0xFFFFFF00;

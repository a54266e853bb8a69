#pragma once
// The game's own icon: one picture, set on the window and written out by
// tools/generators/make_icon as the desktop icons at every size.
#include <cstdint>
#include <vector>

inline constexpr int WINDOW_ICON_SIZE = 48;

// The picture drawn at size x size (8 and up) as opaque 0xAARRGGBB pixels, row-major from the top left.
// Walls, corridors and the trail land on whole pixels at every size, so small icons stay sharp.
std::vector<uint32_t> draw_icon(int size);

// draw_icon(WINDOW_ICON_SIZE), drawn once.
const uint32_t* window_icon_pixels();

#pragma once
// PNG files through libpng: the F12 screenshot, the desktop icons and the store screenshots.
#include <cstdint>
#include <string>

// Writes width x height 0xAARRGGBB pixels (row stride in pixels) as an 8-bit RGBA PNG; false when
// the file cannot be written whole (nothing is left of it then, and `error` says why).
bool png_write_argb(const std::string& path, const uint32_t* pixels, int width, int height, int stride,
                    std::string* error = nullptr);

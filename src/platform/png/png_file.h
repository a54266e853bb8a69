#pragma once
// PNG files through libpng: the F12 screenshot, the desktop icons and the store screenshots.
#include <cstdint>
#include <string>

// Writes width x height 0xAARRGGBB pixels (row stride in pixels) as a PNG: 8-bit RGBA, or 4-bit
// palette indices for a picture of at most 16 colours. False when the file cannot be written whole
// (nothing is left of it then, and `error` says why).
bool png_write_argb(const std::string& path, const uint32_t* pixels, int width, int height, int stride,
                    std::string* error = nullptr);

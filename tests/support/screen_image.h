#pragma once
// Screenshots of the real window: PPM files in and out, finding the game's
// 800x600 picture inside a larger, letterboxed screen, and checking it.
#include <cstdint>
#include <string>
#include <vector>

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0xFFRRGGBB, row-major
};

// Binary PPM (P6, maxval 255, comments allowed); false when the file is missing or not one.
bool read_ppm(const std::string& path, Image& image);
// A screenshot as xwd writes it (24 or 32 bits a pixel, true colour), or a binary PPM.
bool read_screenshot(const std::string& path, Image& image);
bool write_ppm(const std::string& path, const Image& image);

// Where the picture sits in a screenshot, as measured: game pixel (x, y) covers the screenshot from
// (left + x * scale_x, top + y * scale_y), pixel j of the screenshot spanning [j, j + 1).
struct FoundScreen {
    bool located = false;
    double scale_x = 1, scale_y = 1, left = 0, top = 0;
    bool whole = true;            // both scales whole numbers: every sample must then be exact
    bool fits = false;            // aspect kept, centred, and as large as the screenshot allows
    long area = 0;                // screenshot pixels whose centre lies on the picture
    long bar_pixels_lit = 0;      // pixels off the picture that are not black
    long blended_pixels = 0;      // pixels on it in none of the game's fixed colours
    std::vector<uint32_t> frame;  // the 800x600 picture read back, sampled under each game pixel's middle
};

// Finds the picture by what it is known to show: `reference` is 800x600, the screen expected or the
// part of it that is sure to be there on black. The edges of its lit pixels (only those of `color`,
// when that is not 0) are measured in the shot to a fraction of a pixel, which gives scale and offset.
FoundScreen find_screen(const Image& shot, const std::vector<uint32_t>& reference, uint32_t color = 0);
// Without a reference only a window of exactly 800x600 is read, as the picture itself.
FoundScreen find_screen(const Image& shot);

// Game pixels that the shot does not show as `expected` (800x600): at a whole scale every screenshot
// pixel on a game pixel must show it exactly; otherwise one of them must lie nearer its expected
// colour than to any other colour around it.
long count_misread_pixels(const Image& shot, const FoundScreen& found, const std::vector<uint32_t>& expected);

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

// Where and how the picture sits in a screenshot.
struct FoundScreen {
    double scale = 1;
    int x = 0, y = 0, width = 0, height = 0;  // the picture's rectangle in the screenshot
    long bar_pixels_lit = 0;                  // pixels outside the rectangle that are not black
    long blended_pixels = 0;                  // pixels inside it in none of the game's fixed colours
    std::vector<uint32_t> frame;              // the 800x600 picture read back, one sample per game pixel
};

// The picture is taken to fill the screenshot with its 4:3 aspect kept, centred. Each game pixel is
// read where it shows least mixed with its neighbours: at a scale that is not a whole number the game
// blows the picture up by the next whole factor and brings it down smoothly, which mixes pixel edges.
FoundScreen find_screen(const Image& shot);

// Game pixels of `found` that do not show `expected` (800x600): at a whole scale every sample must
// be exact; otherwise each must lie nearer its expected colour than to any other colour around it.
long count_misread_pixels(const FoundScreen& found, const std::vector<uint32_t>& expected);

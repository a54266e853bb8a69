/*
 * Turns a picture written as rows of letters into the 32-bit pixels of the window icon. The first
 * request maps each letter through color_of and stores the results row by row, top row first, in a
 * static array; later requests return the same array. The web backend passes that pointer on
 * together with WINDOW_ICON_SIZE, which is both the width and the height, so picture, array and
 * receiver all depend on that one constant.
 */
#include "platform/window_icon.h"

#include <array>

namespace {

// A maze with the entrance arrow, a trail, the player and the exit arrow. One letter a pixel:
// ' ' black, w wall (the game's dark cyan), g trail, G player and entrance arrow, R exit arrow.
constexpr const char* PICTURE[WINDOW_ICON_SIZE] = {
    "                                                ", "                                                ",
    "  wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww  ", "  wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww  ",
    "   G    wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww  ", "   GG   wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww  ",
    "GGGGGG    wwww                            wwww  ", "GGGGGGGgg wwww gggggggggggggggggggggggggg wwww  ",
    "GGGGGGGgg wwww gggggggggggggggggggggggggg wwww  ", "GGGGGG gg wwww gg                      gg wwww  ",
    "   GG  gg wwww gg wwwwwwwwwwww    wwww gg wwww  ", "   G   gg wwww gg wwwwwwwwwwww    wwww gg wwww  ",
    "  wwww gg wwww gg wwwwwwwwwwww    wwww gg wwww  ", "  wwww gg wwww gg wwwwwwwwwwww    wwww gg wwww  ",
    "  wwww gg      gg wwww            wwww gg wwww  ", "  wwww gggggggggg wwww            wwww gg wwww  ",
    "  wwww gggggggggg wwww            wwww gg wwww  ", "  wwww            wwww            wwww gg wwww  ",
    "  wwwwwwwwwwwwwwwwwwww    wwwwwwwwwwww gg wwww  ", "  wwwwwwwwwwwwwwwwwwww    wwwwwwwwwwww gg wwww  ",
    "  wwwwwwwwwwwwwwwwwwww    wwwwwwwwwwww gg wwww  ", "  wwwwwwwwwwwwwwwwwwww    wwwwwwwwwwww gg wwww  ",
    "  wwww                    wwww    GGGG gg wwww  ", "  wwww                    wwww    GGGGggg wwww  ",
    "  wwww                    wwww    GGGGggg wwww  ", "  wwww                    wwww    GGGG    wwww  ",
    "  wwww    wwwwwwwwwwwwwwwwwwww    wwwwwwwwwwww  ", "  wwww    wwwwwwwwwwwwwwwwwwww    wwwwwwwwwwww  ",
    "  wwww    wwwwwwwwwwwwwwwwwwww    wwwwwwwwwwww  ", "  wwww    wwwwwwwwwwwwwwwwwwww    wwwwwwwwwwww  ",
    "  wwww    wwww            wwww            wwww  ", "  wwww    wwww            wwww            wwww  ",
    "  wwww    wwww            wwww            wwww  ", "  wwww    wwww            wwww            wwww  ",
    "  wwww    wwww    wwww    wwwwwwwwwwww    wwww  ", "  wwww    wwww    wwww    wwwwwwwwwwww    wwww  ",
    "  wwww    wwww    wwww    wwwwwwwwwwww     R    ", "  wwww    wwww    wwww    wwwwwwwwwwww     RR   ",
    "  wwww            wwww                  RRRRRR  ", "  wwww            wwww                  RRRRRRR ",
    "  wwww            wwww                  RRRRRRR ", "  wwww            wwww                  RRRRRR  ",
    "  wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww    RR   ", "  wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww    R    ",
    "  wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww  ", "  wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww  ",
    "                                                ", "                                                ",
};

// Colours are 0xAARRGGBB values: 0xFF007F7F is full alpha, no red, and half-strength green and
// blue. Alpha is FF in every case, so the black background is opaque too.
uint32_t color_of(char c) {
    switch (c) {
        case 'w':
            return 0xFF007F7F;
        case 'g':
            return 0xFF00A000;
        case 'G':
            return 0xFF00FF00;
        case 'R':
            return 0xFFFF0000;
        // Takes the space and also any letter without a case of its own, so a mistyped letter
        // shows up as a black pixel, not as an error.
        default:
            return 0xFF000000;
    }
}

}  // namespace

// The array belongs to this function and lasts as long as the program: callers must not free it,
// and may hold on to the pointer.
const uint32_t* window_icon_pixels() {
    // A static local is initialised once, on the first call, so the conversion is not repeated.
    static const std::array<uint32_t, WINDOW_ICON_SIZE* WINDOW_ICON_SIZE> pixels = [] {
        std::array<uint32_t, WINDOW_ICON_SIZE * WINDOW_ICON_SIZE> p{};
        // Pixel (x, y) lands at y * WINDOW_ICON_SIZE + x: with 48 letters a row, the G at x 3, y 4
        // goes to 195 as 0xFF00FF00. The loops read a full square without checking for a string's
        // end, so each row of PICTURE needs that many letters and no row may be missing.
        for (int y = 0; y < WINDOW_ICON_SIZE; ++y)
            for (int x = 0; x < WINDOW_ICON_SIZE; ++x) p[y * WINDOW_ICON_SIZE + x] = color_of(PICTURE[y][x]);
        return p;
    }();
    return pixels.data();
}

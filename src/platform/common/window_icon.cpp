#include "platform/common/window_icon.h"

#include <cmath>

namespace {

// A maze with the entrance arrow, a trail, the player and the exit arrow. One letter a pixel:
// ' ' black, w wall (the game's dark cyan), g trail, G player, E entrance arrow, R exit arrow.
constexpr const char* PICTURE[WINDOW_ICON_SIZE] = {
    "                                                ", "                                                ",
    "  wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww  ", "  wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww  ",
    "   E    wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww  ", "   EE   wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww  ",
    "EEEEEE    wwww                            wwww  ", "EEEEEEEgg wwww gggggggggggggggggggggggggg wwww  ",
    "EEEEEEEgg wwww gggggggggggggggggggggggggg wwww  ", "EEEEEE gg wwww gg                      gg wwww  ",
    "   EE  gg wwww gg wwwwwwwwwwww    wwww gg wwww  ", "   E   gg wwww gg wwwwwwwwwwww    wwww gg wwww  ",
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

uint32_t color_of(char c) {
    switch (c) {
        case 'w':
            return 0xFF007F7F;
        case 'g':
            return 0xFF00A000;
        case 'G':
        case 'E':
            return 0xFF00FF00;
        case 'R':
            return 0xFFFF0000;
        default:
            return 0xFF000000;
    }
}

// The picture is a maze of 11 x 11 blocks of 4 pixels inside a margin of 2. Drawn at another size, each
// block becomes a whole number of pixels (wall rows and columns W, corridors C) and every pixel takes
// the colour of the picture at its centre, mapped block by block.
constexpr int PICTURE_MARGIN = 2;
constexpr int PICTURE_BLOCK = 4;
constexpr int PICTURE_BLOCKS = 11;
constexpr int AXIS_EDGES = PICTURE_BLOCKS + 3;

struct IconAxis {
    int source[AXIS_EDGES];  // segment edges in the picture: margin, the blocks, margin
    int target[AXIS_EDGES];  // the same edges in the icon
};

IconAxis icon_axis(int size) {
    // The widest maze that leaves a margin of a twenty-fourth of the icon; corridors at most a pixel wider.
    const int room = size - 2 * ((size + 23) / 24);
    int wall = 1, corridor = 1;
    for (int w = 1; 6 * w + 5 * w <= room; ++w)
        for (int c = w; c <= w + 1; ++c)
            if (6 * w + 5 * c <= room && 6 * w + 5 * c > 6 * wall + 5 * corridor) {
                wall = w;
                corridor = c;
            }
    IconAxis axis{};
    axis.target[1] = (size - 6 * wall - 5 * corridor) / 2;
    for (int block = 0; block <= PICTURE_BLOCKS; ++block) {
        axis.source[block + 1] = PICTURE_MARGIN + block * PICTURE_BLOCK;
        if (block < PICTURE_BLOCKS)
            axis.target[block + 2] = axis.target[block + 1] + (block % 2 == 0 ? wall : corridor);
    }
    axis.source[AXIS_EDGES - 1] = WINDOW_ICON_SIZE;
    axis.target[AXIS_EDGES - 1] = size;
    return axis;
}

// Where picture coordinate u lands in the icon.
double icon_coordinate(const IconAxis& axis, double u) {
    int i = 0;
    while (u > axis.source[i + 1]) ++i;
    return axis.target[i] +
           (u - axis.source[i]) * (axis.target[i + 1] - axis.target[i]) / (axis.source[i + 1] - axis.source[i]);
}

// An arrow pointing right, in picture coordinates: a shaft and a head whose straight edge is at head_x.
struct IconArrow {
    char letter;
    double shaft_left, head_x, tip_x;
    double shaft_top, shaft_bottom, head_top, head_bottom;
};

// The arrows drawn as shapes: blocks mapped pixel by pixel would lose their points at small sizes.
constexpr IconArrow ARROWS[] = {
    {'E', 0, 3, 7.5, 6, 10, 3.5, 12.5},
    {'R', 40, 43, 47.5, 38, 42, 35.5, 44.5},
};

bool inside_arrow(const IconAxis& axis, const IconArrow& arrow, double x, double y) {
    const double shaft_left = icon_coordinate(axis, arrow.shaft_left);
    const double head_x = icon_coordinate(axis, arrow.head_x);
    const double tip_x = icon_coordinate(axis, arrow.tip_x);
    if (x < shaft_left || x >= tip_x) return false;
    if (x < head_x) return y >= icon_coordinate(axis, arrow.shaft_top) && y < icon_coordinate(axis, arrow.shaft_bottom);
    const double top = icon_coordinate(axis, arrow.head_top), bottom = icon_coordinate(axis, arrow.head_bottom);
    const double half = (tip_x - x) / (tip_x - head_x) * (bottom - top) / 2;
    return std::abs(y - (top + bottom) / 2) < half;
}

// The picture's pixel under the centre of icon pixel p.
int picture_coordinate(const IconAxis& axis, int p) {
    int i = 0;
    while (p >= axis.target[i + 1]) ++i;
    const int source_width = axis.source[i + 1] - axis.source[i];
    const int target_width = axis.target[i + 1] - axis.target[i];
    return axis.source[i] + (2 * (p - axis.target[i]) + 1) * source_width / (2 * target_width);
}

}  // namespace

std::vector<uint32_t> draw_icon(int size) {
    const IconAxis axis = icon_axis(size);
    std::vector<int> picture(size);
    for (int p = 0; p < size; ++p) picture[p] = picture_coordinate(axis, p);
    std::vector<uint32_t> pixels(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            char letter = PICTURE[picture[y]][picture[x]];
            if (letter == 'E' || letter == 'R') letter = ' ';
            for (const IconArrow& arrow : ARROWS)
                if (inside_arrow(axis, arrow, x + 0.5, y + 0.5)) letter = arrow.letter;
            pixels[y * size + x] = color_of(letter);
        }
    return pixels;
}

const uint32_t* window_icon_pixels() {
    static const std::vector<uint32_t> pixels = draw_icon(WINDOW_ICON_SIZE);
    return pixels.data();
}

// Writes the maze for one seed as a binary PPM at 5 pixels per cell in the
// game's colours, so a person can look at what the generator makes.
// Usage: maze_picture SEED OUT.ppm
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/colors.h"
#include "maze/game_state.h"
#include "maze/maze_generator.h"
#include "platform/platform.h"

namespace {

constexpr int CELL_PIXELS = 5;
constexpr int IMAGE_WIDTH = MAZE_WIDTH * CELL_PIXELS;
constexpr int IMAGE_HEIGHT = MAZE_HEIGHT * CELL_PIXELS;

std::vector<uint32_t> image(IMAGE_WIDTH* IMAGE_HEIGHT);

// Paints the square of cell (x, y), shrunk by `inset` pixels on each side.
void paint_cell(int x, int y, uint32_t color, int inset) {
    for (int py = inset; py < CELL_PIXELS - inset; ++py)
        for (int px = inset; px < CELL_PIXELS - inset; ++px)
            image[((y - 1) * CELL_PIXELS + py) * IMAGE_WIDTH + (x - 1) * CELL_PIXELS + px] = color;
}

void paint_maze() {
    for (int x = 1; x <= MAZE_WIDTH; ++x)
        for (int y = 1; y <= MAZE_HEIGHT; ++y)
            paint_cell(x, y, maze_cell(game.grid, x, y) == CELL_WALL ? COLOR_DARK_CYAN : COLOR_BLACK, 0);
    paint_cell(game.entrance_x, game.entrance_y, COLOR_GREEN, 0);
    paint_cell(game.exit_x, game.exit_y, COLOR_RED, 0);
    // Pellets as dots, so a poison pellet on the exit still shows.
    for (int j = 0; j < game.poison_count; ++j) paint_cell(game.poison[j].x, game.poison[j].y, COLOR_RED, 1);
    for (const BonusPellet& bonus : game.bonus) paint_cell(bonus.x, bonus.y, COLOR_YELLOW, 1);
}

bool write_ppm(const char* path) {
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    std::fprintf(file, "P6\n%d %d\n255\n", IMAGE_WIDTH, IMAGE_HEIGHT);
    std::vector<unsigned char> bytes;
    for (uint32_t color : image) {
        bytes.push_back(static_cast<unsigned char>(color >> 16));
        bytes.push_back(static_cast<unsigned char>(color >> 8));
        bytes.push_back(static_cast<unsigned char>(color));
    }
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: maze_picture SEED OUT.ppm\n");
        return 2;
    }
    char* end = nullptr;
    unsigned long long seed = std::strtoull(argv[1], &end, 10);
    if (*argv[1] == '\0' || *end != '\0') {
        std::fprintf(stderr, "maze_picture: SEED must be a decimal number\n");
        return 2;
    }
    sys_seed_random(seed);
    generate_maze();
    paint_maze();
    if (!write_ppm(argv[2])) {
        std::fprintf(stderr, "maze_picture: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

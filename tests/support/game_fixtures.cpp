/*
 * Builds small mazes directly in the global game state and reads the drawn board back from the
 * screen pixels. make_walled_maze comes first, as it fills the grid with wall and empties both
 * pellet lists; open_run and the add functions then carve and fill it. The reading functions see
 * only what has been painted, not the game state.
 */
#include "game_fixtures.h"

#include <algorithm>
#include <cstring>

#include "base/colors.h"
#include "platform/common/screen_buffer.h"
#include "play/board.h"

void make_walled_maze(Cell entrance, Cell exit) {
    std::memset(game.grid.cells, CELL_WALL, sizeof game.grid.cells);
    maze_cell(game.grid, entrance.x, entrance.y) = CELL_OPEN;
    maze_cell(game.grid, exit.x, exit.y) = CELL_OPEN;
    game.entrance_x = static_cast<uint8_t>(entrance.x);
    game.entrance_y = static_cast<uint8_t>(entrance.y);
    game.exit_x = static_cast<uint8_t>(exit.x);
    game.exit_y = static_cast<uint8_t>(exit.y);
    // Old poison entries stay in the array, but none is in use once the count is 0.
    game.poison_count = 0;
    // Bonus pellets have no count; a slot is free while `active` is 0.
    for (BonusPellet& b : game.bonus) b = BonusPellet{1, 1, 0};
    game.died = game.exit_reached = game.quit = 0;
    game.lives = 10;
    game.clean_run = 1;
}

void open_run(Cell a, Cell b) {
    // The ends may come in either order and are both opened. Ends that differ in x and y open the
    // whole rectangle between them.
    for (int x = std::min(a.x, b.x); x <= std::max(a.x, b.x); ++x)
        for (int y = std::min(a.y, b.y); y <= std::max(a.y, b.y); ++y) maze_cell(game.grid, x, y) = CELL_OPEN;
}

void add_poison(Cell at) {
    // Pellets store y before x, the reverse of Cell.
    game.poison[game.poison_count++] = PoisonPellet{static_cast<uint8_t>(at.y), static_cast<uint8_t>(at.x)};
}

void add_bonus(Cell at) {
    for (BonusPellet& b : game.bonus) {
        // Takes the first free slot; when all are active, the call changes nothing.
        if (b.active == 0) {
            b = BonusPellet{static_cast<uint8_t>(at.y), static_cast<uint8_t>(at.x), 1};
            return;
        }
    }
}

Cell player_on_screen() {
    for (int x = 1; x <= MAZE_WIDTH; ++x) {
        for (int y = 1; y <= MAZE_HEIGHT; ++y) {
            int px = cell_left(x), py = cell_top(y);
            bool border = true, centre = true;
            for (int dy = 0; dy < 5; ++dy) {
                for (int dx = 0; dx < 5; ++dx) {
                    // The middle 3 by 3 pixels must be black and the rim green. A trail cell that
                    // is green all over fails on the middle.
                    bool inner = dx >= 1 && dx <= 3 && dy >= 1 && dy <= 3;
                    uint32_t p = screen_pixel(px + dx, py + dy);
                    if (inner)
                        centre &= p == COLOR_BLACK;
                    else
                        border &= p == COLOR_GREEN;
                }
            }
            if (border && centre) return Cell{x, y};
        }
    }
    // Cells count from 1, so {0, 0} cannot be mistaken for a place on the board.
    return Cell{0, 0};
}

bool cell_painted(Cell c, uint32_t color) {
    // One differing pixel of the 25 is enough for false, so a cell with a pellet on it does not
    // pass as plain.
    for (int dy = 0; dy < 5; ++dy)
        for (int dx = 0; dx < 5; ++dx)
            if (screen_pixel(cell_left(c.x) + dx, cell_top(c.y) + dy) != color) return false;
    return true;
}

int count_pixels(uint32_t color) {
    const uint32_t* p = screen_pixels();
    // Compares whole pixels over the full screen, alpha included, so text and frames in that
    // colour count too.
    return static_cast<int>(std::count(p, p + SCREEN_WIDTH * SCREEN_HEIGHT, color));
}

#include "reference_maze.h"

#include "maze/game_state.h"
#include "platform/platform.h"

namespace {

MazeGrid& grid() { return game.grid; }

void fill_walls() {
    for (int x = 1; x <= MAZE_WIDTH; ++x)
        for (int y = 1; y <= MAZE_HEIGHT; ++y) maze_cell(grid(), x, y) = CELL_WALL;
}

bool is_wall(int x, int y) { return maze_cell(grid(), x, y) == CELL_WALL; }

bool any_open_block() {
    for (int i = 1; i < MAZE_WIDTH; ++i)
        for (int k = 1; k < MAZE_HEIGHT; ++k)
            if (!is_wall(i, k) && !is_wall(i + 1, k) && !is_wall(i, k + 1) && !is_wall(i + 1, k + 1)) return true;
    return false;
}

int count_solid_blocks() {
    int solid = 0;
    for (int i = 1; i < MAZE_WIDTH; ++i)
        for (int k = 1; k < MAZE_HEIGHT; ++k)
            if (is_wall(i, k) && is_wall(i + 1, k) && is_wall(i, k + 1) && is_wall(i + 1, k + 1)) ++solid;
    return solid;
}

void step(int direction, int& x, int& y) {
    if (direction == 0) --y;
    if (direction == 1) ++x;
    if (direction == 2) ++y;
    if (direction == 3) --x;
}

bool on_edge(int x, int y) { return x == 1 || x == MAZE_WIDTH || y == 1 || y == MAZE_HEIGHT; }

bool walk_succeeded(int side, int x, int y) {
    if (side == 0) return y == MAZE_HEIGHT && x >= 2 && x <= 139;
    if (side == 1) return x == 1 && y >= 2 && y <= 98;
    if (side == 2) return y == 1 && x >= 2 && x <= 139;
    return x == MAZE_WIDTH && y >= 2 && y <= 98;
}

// One attempt from fresh walls; true when the walk reached the exit edge.
bool walk_main_path(int side, int& x, int& y) {
    fill_walls();
    int p = (side == 0 || side == 2) ? sys_random_int(138, 2) : sys_random_int(98, 2);
    int entrance_x = 0, entrance_y = 0;
    if (side == 0) entrance_x = p, entrance_y = 1, x = p, y = 2;
    if (side == 1) entrance_x = 140, entrance_y = p, x = 139, y = p;
    if (side == 2) entrance_x = p, entrance_y = 100, x = p, y = 99;
    if (side == 3) entrance_x = 1, entrance_y = p, x = 2, y = p;
    maze_cell(grid(), entrance_x, entrance_y) = CELL_OPEN;
    game.entrance_y = static_cast<uint8_t>(entrance_y);
    game.entrance_x = static_cast<uint8_t>(entrance_x);
    maze_cell(grid(), x, y) = CELL_OPEN;
    for (;;) {
        int direction = sys_random_int(4, 0);
        int length = sys_random_int(15, 1);
        for (int n = 0; n < length; ++n) {
            step(direction, x, y);
            maze_cell(grid(), x, y) = CELL_OPEN;
            if (walk_succeeded(side, x, y)) return true;
            if (on_edge(x, y)) return false;
        }
    }
}

void carve_main_path() {
    int side = sys_random_int(4, 0);
    int x = 0, y = 0;
    while (!walk_main_path(side, x, y) || any_open_block()) {
    }
    game.exit_y = static_cast<uint8_t>(y);
    game.exit_x = static_cast<uint8_t>(x);
}

void settle_branch(uint8_t code) {
    for (int x = 1; x <= MAZE_WIDTH; ++x)
        for (int y = 1; y <= MAZE_HEIGHT; ++y)
            if (maze_cell(grid(), x, y) == CELL_BRANCH) maze_cell(grid(), x, y) = code;
}

void add_branches() {
    int target = sys_random_int(4001, 4000);
    do {
        int x = sys_random_int(138, 2);
        int y = sys_random_int(98, 2);
        int length = sys_random_int(41, 10);
        int direction = sys_random_int(4, 0);
        for (int n = 0; n < length; ++n) {
            if (maze_cell(grid(), x, y) == CELL_WALL) maze_cell(grid(), x, y) = CELL_BRANCH;
            step(direction, x, y);
            if (on_edge(x, y)) break;
        }
        settle_branch(any_open_block() ? CELL_WALL : CELL_OPEN);
    } while (count_solid_blocks() > target);
}

// A pellet may start on any cell that is not a wall, but never on the entrance; pellets are not
// checked against each other or the exit. A refused cell costs a fresh pair of draws, x first.
struct PelletStart {
    int x, y;
};

PelletStart draw_pellet_start() {
    for (;;) {
        const int x = sys_random_int(MAZE_WIDTH, 1);
        const int y = sys_random_int(MAZE_HEIGHT, 1);
        const bool on_entrance = x == game.entrance_x && y == game.entrance_y;
        if (!is_wall(x, y) && !on_entrance) return {x, y};
    }
}

// First how many poison pellets (5 to 30), then each of them in turn, then the five bonus pellets,
// which all start active. Poison entries past the count keep whatever they held.
void place_pellets() {
    const int poison_pellets = sys_random_int(26, 5);
    game.poison_count = static_cast<uint8_t>(poison_pellets);
    for (int j = 1; j <= poison_pellets; ++j) {
        const PelletStart at = draw_pellet_start();
        game.poison[j - 1].y = static_cast<uint8_t>(at.y);
        game.poison[j - 1].x = static_cast<uint8_t>(at.x);
    }
    for (int j = 1; j <= BONUS_COUNT; ++j) {
        const PelletStart at = draw_pellet_start();
        // Field by field: a whole record copied in leaves its padding unspecified, and the checks
        // compare records byte for byte.
        BonusPellet& bonus = game.bonus[j - 1];
        bonus.y = static_cast<uint8_t>(at.y);
        bonus.x = static_cast<uint8_t>(at.x);
        bonus.active = 1;
    }
}

}  // namespace

void reference_generate_maze() {
    carve_main_path();
    add_branches();
    place_pellets();
}

#include "maze/maze_generator.h"

#include <algorithm>
#include <cstring>

#include "maze/daily_seeding.h"
#include "maze/game_state.h"
#include "platform/platform.h"

// Same grid, pellets and random draws as refilling and rescanning the whole
// grid for every trial, but each trial only looks at the cells it changes:
// a main-path walk is simulated run by run and laid into the grid only when
// it reaches the exit edge, and a branch tests just the blocks around its
// new cells while the solid-block count is kept up to date.

namespace {

constexpr int BLOCK_COUNT = (MAZE_WIDTH - 1) * (MAZE_HEIGHT - 1);
constexpr int STEP_OFFSET[4] = {cell_index(1, 0) - cell_index(1, 1), cell_index(2, 1) - cell_index(1, 1),
                                cell_index(1, 2) - cell_index(1, 1), cell_index(0, 1) - cell_index(1, 1)};

// Steps from (x, y) in this direction until the outer wall is reached.
// A table, not a switch: the direction is random, so a branch on it would mispredict.
int steps_to_edge(int x, int y, int direction) {
    const int room[4] = {y - 1, MAZE_WIDTH - x, MAZE_HEIGHT - y, x - 1};
    return room[direction];
}

struct CellChange {
    int solid_lost;    // solid blocks that held this cell
    bool opens_block;  // a block around it has no wall left
};

// The four blocks around a cell whose eight neighbours are all on the grid.
CellChange inner_change(const uint8_t* centre) {
    auto wall = [centre](int dx, int dy) { return centre[dx * MAZE_HEIGHT + dy] == CELL_WALL; };
    bool up_left = wall(-1, -1), up = wall(0, -1), up_right = wall(1, -1);
    bool left = wall(-1, 0), right = wall(1, 0);
    bool down_left = wall(-1, 1), down = wall(0, 1), down_right = wall(1, 1);
    CellChange change;
    change.solid_lost = (up_left && up && left) + (up && up_right && right) + (left && down_left && down) +
                        (right && down && down_right);
    change.opens_block = !(up_left || up || left) || !(up || up_right || right) || !(left || down_left || down) ||
                         !(right || down || down_right);
    return change;
}

// The same for a cell on the outer wall, where some of the four blocks do not exist.
CellChange edge_change(const uint8_t* cells, int x, int y) {
    CellChange change{0, false};
    for (int i = std::max(x - 1, 1); i <= std::min(x, MAZE_WIDTH - 1); ++i) {
        for (int k = std::max(y - 1, 1); k <= std::min(y, MAZE_HEIGHT - 1); ++k) {
            const uint8_t* corner = cells + cell_index(i, k);
            int walls = (corner[0] == CELL_WALL) + (corner[1] == CELL_WALL) + (corner[MAZE_HEIGHT] == CELL_WALL) +
                        (corner[MAZE_HEIGHT + 1] == CELL_WALL);
            // The cell itself is still one of the walls counted here.
            if (walls == 4) ++change.solid_lost;
            if (walls == 1) change.opens_block = true;
        }
    }
    return change;
}

// Turns one wall cell into `code` and says what that did to the blocks around it.
CellChange change_wall(uint8_t* cells, int x, int y, uint8_t code) {
    uint8_t* cell = cells + cell_index(x, y);
    bool inner = x > 1 && x < MAZE_WIDTH && y > 1 && y < MAZE_HEIGHT;
    CellChange change = inner ? inner_change(cell) : edge_change(cells, x, y);
    *cell = code;
    return change;
}

struct Run {
    uint8_t direction;
    uint8_t length;
};

// Runs are kept until the walk ends; a very long walk is laid into the grid in pieces.
constexpr int RUN_CAPACITY = 2048;

struct MainPath {
    int side;
    int walker_x, walker_y;
    int lay_x, lay_y;     // where the first pending run starts
    bool started_laying;  // entrance and start cell are in the grid
    bool doomed;          // what is laid already holds an open block
    int solid;
    int run_count;
    Run runs[RUN_CAPACITY];
};

void open_path_cell(MainPath& path, int x, int y) {
    uint8_t* cells = game.grid.cells;
    if (cells[cell_index(x, y)] != CELL_WALL) return;
    CellChange change = change_wall(cells, x, y, CELL_OPEN);
    path.solid -= change.solid_lost;
    if (change.opens_block) path.doomed = true;
}

void lay_pending_runs(MainPath& path) {
    if (!path.started_laying) {
        open_path_cell(path, game.entrance_x, game.entrance_y);
        open_path_cell(path, path.lay_x, path.lay_y);
        path.started_laying = true;
    }
    for (int r = 0; r < path.run_count && !path.doomed; ++r) {
        const Run& run = path.runs[r];
        for (int n = 0; n < run.length; ++n) {
            path.lay_x += STEP_DX[run.direction];
            path.lay_y += STEP_DY[run.direction];
            open_path_cell(path, path.lay_x, path.lay_y);
        }
    }
    path.run_count = 0;
}

void add_run(MainPath& path, int direction, int length) {
    path.runs[path.run_count++] = Run{static_cast<uint8_t>(direction), static_cast<uint8_t>(length)};
    if (path.run_count == RUN_CAPACITY) lay_pending_runs(path);
}

void start_attempt(MainPath& path) {
    if (path.started_laying) std::memset(game.grid.cells, CELL_WALL, MAZE_CELLS);
    path.started_laying = false;
    path.doomed = false;
    path.solid = BLOCK_COUNT;
    path.run_count = 0;
    bool along_x = path.side == 0 || path.side == 2;
    int p = along_x ? sys_random_int(138, 2) : sys_random_int(98, 2);
    switch (path.side) {
        case 0:
            game.entrance_x = p, game.entrance_y = 1, path.walker_x = p, path.walker_y = 2;
            break;
        case 1:
            game.entrance_x = 140, game.entrance_y = p, path.walker_x = 139, path.walker_y = p;
            break;
        case 2:
            game.entrance_x = p, game.entrance_y = 100, path.walker_x = p, path.walker_y = 99;
            break;
        default:
            game.entrance_x = 1, game.entrance_y = p, path.walker_x = 2, path.walker_y = p;
            break;
    }
    path.lay_x = path.walker_x;
    path.lay_y = path.walker_y;
}

// Whether the walk, having just reached the outer wall in this direction, ends at a valid exit.
bool reached_exit(const MainPath& path, int direction) {
    // The walker stays off the outer wall until now, so only the edge it hit and its row matter.
    switch (path.side) {
        case 0:
            return direction == 2;
        case 1:
            return direction == 3 && path.walker_y <= 98;
        case 2:
            return direction == 0;
        default:
            return direction == 1 && path.walker_y <= 98;
    }
}

// Draws runs until the walk hits the outer wall; true when it hit the exit edge.
bool walk(MainPath& path) {
    for (;;) {
        int direction = sys_random_int(4, 0);
        int length = sys_random_int(15, 1);
        int room = steps_to_edge(path.walker_x, path.walker_y, direction);
        int steps = std::min(length, room);
        path.walker_x += STEP_DX[direction] * steps;
        path.walker_y += STEP_DY[direction] * steps;
        if (!path.doomed) add_run(path, direction, steps);
        if (steps == room) return reached_exit(path, direction);
    }
}

// Returns the solid-block count the finished path leaves.
int carve_main_path() {
    std::memset(game.grid.cells, CELL_WALL, MAZE_CELLS);
    MainPath path;
    path.side = sys_random_int(4, 0);
    path.started_laying = false;
    for (;;) {
        start_attempt(path);
        if (!walk(path)) continue;
        lay_pending_runs(path);
        if (!path.doomed) break;
    }
    game.exit_x = static_cast<uint8_t>(path.walker_x);
    game.exit_y = static_cast<uint8_t>(path.walker_y);
    return path.solid;
}

// One straight branch, kept when it opens no block; returns the solid blocks it removed.
int try_branch() {
    int x = sys_random_int(138, 2);
    int y = sys_random_int(98, 2);
    int length = sys_random_int(41, 10);
    int direction = sys_random_int(4, 0);
    int cells_visited = std::min(length, steps_to_edge(x, y, direction));

    uint8_t* cells = game.grid.cells;
    int solid_lost = 0;
    bool opens_block = false;
    int visited = 0;
    while (visited < cells_visited && !opens_block) {
        int cx = x + STEP_DX[direction] * visited;
        int cy = y + STEP_DY[direction] * visited;
        ++visited;
        if (cells[cell_index(cx, cy)] != CELL_WALL) continue;
        CellChange change = change_wall(cells, cx, cy, CELL_BRANCH);
        solid_lost += change.solid_lost;
        opens_block = change.opens_block;
    }

    uint8_t settled = opens_block ? CELL_WALL : CELL_OPEN;
    uint8_t* cell = cells + cell_index(x, y);
    for (int n = 0; n < visited; ++n, cell += STEP_OFFSET[direction])
        if (*cell == CELL_BRANCH) *cell = settled;
    return opens_block ? 0 : solid_lost;
}

void add_branches(int solid) {
    int target = sys_random_int(4001, 4000);
    do solid -= try_branch();
    while (solid > target);
}

void draw_pellet_cell(uint8_t& y, uint8_t& x) {
    for (;;) {
        int px = sys_random_int(140, 1);
        int py = sys_random_int(100, 1);
        if (game.grid.cells[cell_index(px, py)] == CELL_WALL) continue;
        if (px == game.entrance_x && py == game.entrance_y) continue;
        y = static_cast<uint8_t>(py);
        x = static_cast<uint8_t>(px);
        return;
    }
}

void place_pellets() {
    game.poison_count = static_cast<uint8_t>(sys_random_int(26, 5));
    for (int j = 0; j < game.poison_count; ++j) draw_pellet_cell(game.poison[j].y, game.poison[j].x);
    for (BonusPellet& bonus : game.bonus) {
        draw_pellet_cell(bonus.y, bonus.x);
        bonus.active = 1;
    }
}

}  // namespace

void generate_maze() {
    if (daily_seeding.on) {
        if (daily_seeding.seeded_level != game.level) {
            daily_seeding.seeded_level = game.level;
            daily_seeding.attempt = 0;
        }
        sys_random_apart(level_maze_seed(daily_seeding.day_seed, game.level, daily_seeding.attempt++));
    }
    int solid = carve_main_path();
    add_branches(solid);
    place_pellets();
    if (daily_seeding.on) sys_random_rejoin();
}

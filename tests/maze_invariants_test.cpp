// What every generated maze promises the play loop, checked over many seeds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "maze/game_state.h"
#include "maze/maze_generator.h"
#include "platform/platform.h"

namespace {

constexpr int SEEDS = 1000;

// Reads the global grid, so the answer is about whichever maze was generated last. Coordinates
// start at 1.
bool is_wall(int x, int y) { return maze_cell(game.grid, x, y) == CELL_WALL; }
bool on_edge(int x, int y) { return x == 1 || x == MAZE_WIDTH || y == 1 || y == MAZE_HEIGHT; }
bool is_corner(int x, int y) { return (x == 1 || x == MAZE_WIDTH) && (y == 1 || y == MAZE_HEIGHT); }

// 0 top, 1 right, 2 bottom, 3 left; -1 off the outer wall.
int edge_of(int x, int y) {
    // A corner lies on two edges and takes the first match, so callers rule corners out with
    // is_corner. Numbering clockwise puts the opposite edge at (edge + 2) % 4: left 3 gives right
    // 1.
    if (y == 1) return 0;
    if (x == MAZE_WIDTH) return 1;
    if (y == MAZE_HEIGHT) return 2;
    if (x == 1) return 3;
    return -1;
}

// Depth-first search over open cells with its own stack, moving in four directions, never
// diagonally. The start cell itself is not tested for being a wall.
bool reachable(int from_x, int from_y, int to_x, int to_y) {
    std::vector<bool> seen(MAZE_CELLS);
    std::vector<std::pair<int, int>> todo{{from_x, from_y}};
    seen[(from_x - 1) * MAZE_HEIGHT + from_y - 1] = true;
    const int dx[] = {0, 1, 0, -1}, dy[] = {-1, 0, 1, 0};
    while (!todo.empty()) {
        auto [x, y] = todo.back();
        todo.pop_back();
        if (x == to_x && y == to_y) return true;
        for (int d = 0; d < 4; ++d) {
            int nx = x + dx[d], ny = y + dy[d];
            // on_board must come first: it keeps the grid and seen from being indexed outside the
            // board.
            if (!on_board(nx, ny) || is_wall(nx, ny) || seen[(nx - 1) * MAZE_HEIGHT + ny - 1]) continue;
            // Marked when pushed, not when popped, so no cell enters the stack twice.
            seen[(nx - 1) * MAZE_HEIGHT + ny - 1] = true;
            todo.push_back({nx, ny});
        }
    }
    return false;
}

// A failed ASSERT only returns from this function; the caller has to check for failure itself.
void expect_valid_maze() {
    int ex = game.entrance_x, ey = game.entrance_y, xx = game.exit_x, xy = game.exit_y;
    ASSERT_TRUE(on_board(ex, ey) && on_board(xx, xy));
    int entrance_edge = edge_of(ex, ey), exit_edge = edge_of(xx, xy);
    // Fatal because the edge indexes the inward arrays further down.
    ASSERT_NE(entrance_edge, -1);
    EXPECT_EQ(exit_edge, (entrance_edge + 2) % 4) << "exit on the opposite edge";
    EXPECT_FALSE(is_corner(ex, ey));
    EXPECT_FALSE(is_corner(xx, xy));
    // Odd edges are the left and right ones, where the row varies. An entrance may sit in row 99,
    // but a path that reaches a side exit there is discarded and redrawn.
    if (entrance_edge % 2 == 1) {
        EXPECT_LE(ey, 99);
    }
    if (exit_edge % 2 == 1) {
        EXPECT_LE(xy, 98) << "side exits lie in rows 2..98";
    }

    int solid = 0;
    for (int x = 1; x <= MAZE_WIDTH; ++x) {
        for (int y = 1; y <= MAZE_HEIGHT; ++y) {
            uint8_t code = maze_cell(game.grid, x, y);
            ASSERT_TRUE(code == CELL_WALL || code == CELL_OPEN) << "(" << x << "," << y << ") holds " << int(code);
            bool gap = (x == ex && y == ey) || (x == xx && y == xy);
            if (on_edge(x, y)) {
                // Compares two truths, so a closed gap fails as well as a stray hole in the outer
                // wall.
                ASSERT_EQ(code == CELL_OPEN, gap) << "outer wall at (" << x << "," << y << ")";
            }
            // The last column and row have no neighbour to complete a 2x2 block, which leaves 139
            // * 99 = 13,761 blocks to look at.
            if (x == MAZE_WIDTH || y == MAZE_HEIGHT) continue;
            int walls = is_wall(x, y) + is_wall(x + 1, y) + is_wall(x, y + 1) + is_wall(x + 1, y + 1);
            ASSERT_NE(walls, 0) << "open 2x2 at (" << x << "," << y << ")";
            solid += walls == 4;
        }
    }
    // Branches are added until the solid count is down to a target drawn from 4000 to 8000, so
    // 8000 is the loosest bound.
    EXPECT_LE(solid, 8000);

    // One step into the maze, indexed by edge: an entrance at (140, 40) on edge 1 looks at (139,
    // 40).
    const int inward_x[] = {0, -1, 0, 1}, inward_y[] = {1, 0, -1, 0};
    EXPECT_FALSE(is_wall(ex + inward_x[entrance_edge], ey + inward_y[entrance_edge]));
    EXPECT_TRUE(reachable(ex, ey, xx, xy)) << "no open path from the entrance to the exit";

    ASSERT_GE(game.poison_count, 5);
    ASSERT_LE(game.poison_count, 30);
    // Pellets may share a cell or lie on the exit; only walls and the entrance are refused.
    auto expect_pellet_cell = [&](int x, int y) {
        ASSERT_TRUE(on_board(x, y));
        EXPECT_EQ(maze_cell(game.grid, x, y), CELL_OPEN) << "pellet at (" << x << "," << y << ")";
        EXPECT_FALSE(x == ex && y == ey) << "pellet on the entrance";
    };
    for (int j = 0; j < game.poison_count; ++j) expect_pellet_cell(game.poison[j].x, game.poison[j].y);
    for (const BonusPellet& bonus : game.bonus) {
        expect_pellet_cell(bonus.x, bonus.y);
        EXPECT_EQ(bonus.active, 1);
    }
}

TEST(MazeInvariants, EveryGeneratedMazeKeepsItsPromises) {
    for (uint64_t seed = 1; seed <= SEEDS; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        sys_seed_random(seed);
        generate_maze();
        expect_valid_maze();
        // Stops at the first bad seed, so one fault is not reported a thousand times.
        if (HasFatalFailure() || HasNonfatalFailure()) return;
    }
}

// Only the maze, its gaps and the pellets change: the game run keeps the rest.
TEST(MazeInvariants, LeavesTheRestOfTheGameAlone) {
    for (uint64_t seed = 1; seed <= 50; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Values chosen to be nonzero, so a generator that cleared or reset a field would show.
        game.score = 0xDEADBEEF;
        game.level = 4321;
        game.lives = 7;
        game.died = 1;
        game.exit_reached = 1;
        game.quit = 1;
        game.clean_run = 1;
        // The record holds y first, so this is y 201, x 202: off the board, where no generated
        // pellet can land.
        for (PoisonPellet& p : game.poison) p = {201, 202};
        for (BonusPellet& b : game.bonus) b = {0, 0, 0};
        sys_seed_random(seed);
        generate_maze();
        EXPECT_EQ(game.score, 0xDEADBEEFu);
        EXPECT_EQ(game.level, 4321);
        EXPECT_EQ(game.lives, 7);
        EXPECT_EQ(game.died, 1);
        EXPECT_EQ(game.exit_reached, 1);
        EXPECT_EQ(game.quit, 1);
        EXPECT_EQ(game.clean_run, 1);
        // Entries below poison_count were just drawn; those from it upward must still hold the
        // marker.
        for (int j = game.poison_count; j < MAX_POISON; ++j) {
            EXPECT_EQ(game.poison[j].y, 201) << "poison entry " << j + 1;
            EXPECT_EQ(game.poison[j].x, 202) << "poison entry " << j + 1;
        }
    }
}

// A maze started over a played one (trail cells and all) comes out exactly as from a clean grid.
TEST(MazeInvariants, PreviousMazeLeavesNoTrace) {
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        std::memset(game.grid.cells, CELL_WALL, MAZE_CELLS);
        sys_seed_random(seed);
        generate_maze();
        MazeGrid clean = game.grid;
        // Scatters both leftover codes over the finished maze. Where the strides meet, as at index
        // 15, the branch code wins.
        for (int i = 0; i < MAZE_CELLS; i += 3) game.grid.cells[i] = CELL_TRAIL;
        for (int i = 1; i < MAZE_CELLS; i += 7) game.grid.cells[i] = CELL_BRANCH;
        // The same seed repeats the same draws, leaving the old grid as the only difference
        // between the two runs.
        sys_seed_random(seed);
        generate_maze();
        EXPECT_EQ(0, std::memcmp(clean.cells, game.grid.cells, MAZE_CELLS)) << "seed " << seed;
    }
}

}  // namespace

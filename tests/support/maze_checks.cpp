/*
 * Checks the maze in `game` rule by rule and stops at the first one broken. The cell scan comes
 * first, then the two gaps, the path between them and the pellets, so a message about a later rule
 * means the earlier ones held.
 */
#include "maze_checks.h"

#include "autopilot.h"
#include "maze/game_state.h"

namespace {

bool on_outer_wall(int x, int y) { return x == 1 || x == MAZE_WIDTH || y == 1 || y == MAZE_HEIGHT; }

// 0 top, 1 right, 2 bottom, 3 left; -1 for a corner or an inner cell.
int edge_of(int x, int y) {
    // A corner lies on two edges, so it is ruled out before the tests below, which would call (1,
    // 1) a top cell.
    bool corner = (x == 1 || x == MAZE_WIDTH) && (y == 1 || y == MAZE_HEIGHT);
    if (corner) return -1;
    if (y == 1) return 0;
    if (x == MAZE_WIDTH) return 1;
    if (y == MAZE_HEIGHT) return 2;
    if (x == 1) return 3;
    return -1;
}

}  // namespace

std::string maze_invariant_violation() {
    const MazeGrid& g = game.grid;
    const Cell entrance{game.entrance_x, game.entrance_y}, exit{game.exit_x, game.exit_y};
    for (int x = 1; x <= MAZE_WIDTH; ++x) {
        for (int y = 1; y <= MAZE_HEIGHT; ++y) {
            uint8_t c = maze_cell(g, x, y);
            if (c != CELL_WALL && c != CELL_OPEN) return "cell code " + std::to_string(c);
            bool gap = (Cell{x, y} == entrance) || (Cell{x, y} == exit);
            if (on_outer_wall(x, y) && c != CELL_WALL && !gap) return "open outer wall cell";
            // Each block is looked at from its top left cell; the bounds keep x + 1 and y + 1
            // inside the maze.
            if (x < MAZE_WIDTH && y < MAZE_HEIGHT && c != CELL_WALL && maze_cell(g, x + 1, y) != CELL_WALL &&
                maze_cell(g, x, y + 1) != CELL_WALL && maze_cell(g, x + 1, y + 1) != CELL_WALL)
                return "open 2x2 block";
        }
    }
    int entrance_edge = edge_of(entrance.x, entrance.y), exit_edge = edge_of(exit.x, exit.y);
    // Opposite edges are two apart: left gives (3 + 2) % 4 = 1, right. The tests for -1 come first
    // because (-1 + 2) % 4 is 1 too.
    if (entrance_edge < 0 || exit_edge < 0 || (entrance_edge + 2) % 4 != exit_edge) return "entrance/exit edges";
    if (maze_cell(g, entrance.x, entrance.y) != CELL_OPEN || maze_cell(g, exit.x, exit.y) != CELL_OPEN)
        return "closed gap";
    if (find_path(g, entrance, exit).empty()) return "no path from entrance to exit";
    if (game.poison_count < 5 || game.poison_count > MAX_POISON) return "poison count";
    for (int j = 0; j < game.poison_count; ++j) {
        Cell p{game.poison[j].x, game.poison[j].y};
        // on_board comes first so that maze_cell is not asked about a position off the maze.
        // Pellets may share a cell or lie on the exit.
        if (!on_board(p.x, p.y) || maze_cell(g, p.x, p.y) != CELL_OPEN || p == entrance) return "poison placement";
    }
    for (const BonusPellet& b : game.bonus) {
        if (!on_board(b.x, b.y) || maze_cell(g, b.x, b.y) != CELL_OPEN || (Cell{b.x, b.y} == entrance))
            return "bonus placement";
        if (b.active != 1) return "bonus not active";
    }
    return "";
}

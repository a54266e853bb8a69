#pragma once
// The maze board read back from a screenshot of the real window, and the way the player should
// walk next: what the real-window tests play by.
#include <string>
#include <vector>

#include "game_fixtures.h"
#include "play/board_palette.h"
#include "screen_image.h"

enum class Look { wall, open, trail, player, poison, bonus, other };

struct BoardView {
    std::vector<Look> cells;  // (MAZE_WIDTH + 2) x (MAZE_HEIGHT + 2), a ring of walls around the board
    FoundScreen found;
    Cell player{0, 0};
    Cell exit{0, 0};  // the gap in the outer wall that the player has not walked
    int players = 0;
    int trail = 0;  // trail cells, the player's included
    int unknown = 0;
    Look at(int x, int y) const { return cells[static_cast<std::size_t>(y * (MAZE_WIDTH + 2) + x)]; }
};

enum class BoardState {
    readable,   // one player, every cell known
    covered,    // a pellet over the player, or a cell of no known look
    misplaced,  // a board, but the picture does not fit the shot as it should
    none,       // no board on the screen
};

// Finds the picture by the board's outer wall, where cell_left and cell_top put it, in the colours
// of the palette the game was started with.
BoardState read_board(const Image& shot, const BoardPalette& palette, BoardView& view);

// The first straight run of a shortest way, and what is left of it.
struct Run {
    int direction = 0;  // a step direction of STEP_DX and STEP_DY, and an index into RUN_KEYS
    int steps = 0;
    int runs = 0;   // straight runs of the whole way, this one included
    int fresh = 0;  // cells of this run that are not yet trail
};
inline constexpr const char* RUN_KEYS[4] = {"Up", "Right", "Down", "Left"};

// To the exit, or to the nearest poison pellet; false when no way leads there.
bool plan_run(const BoardView& view, bool to_poison, Run& run);

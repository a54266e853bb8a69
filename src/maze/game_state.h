#pragma once
// The one record of a game in progress, shared by every phase and screen.
#include <cstdint>

inline constexpr int MAZE_WIDTH = 140;
inline constexpr int MAZE_HEIGHT = 100;
inline constexpr int MAZE_CELLS = MAZE_WIDTH * MAZE_HEIGHT;
inline constexpr int MAX_POISON = 30;
inline constexpr int BONUS_COUNT = 5;

inline constexpr uint8_t CELL_WALL = 1;
inline constexpr uint8_t CELL_BRANCH = 2;  // only inside generate_maze
inline constexpr uint8_t CELL_OPEN = 3;
inline constexpr uint8_t CELL_TRAIL = 4;

// Step directions, numbered the same by the generator, the pellets and the player.
inline constexpr int DIRECTION_UP = 0;
inline constexpr int DIRECTION_RIGHT = 1;
inline constexpr int DIRECTION_DOWN = 2;
inline constexpr int DIRECTION_LEFT = 3;
inline constexpr int STEP_DX[4] = {0, 1, 0, -1};
inline constexpr int STEP_DY[4] = {-1, 0, 1, 0};

// Column by column: cell (x, y), both 1-based, at (x - 1) * 100 + (y - 1).
struct MazeGrid {
    uint8_t cells[MAZE_CELLS];
};

constexpr int cell_index(int x, int y) { return (x - 1) * MAZE_HEIGHT + (y - 1); }
inline uint8_t& maze_cell(MazeGrid& grid, int x, int y) { return grid.cells[cell_index(x, y)]; }
inline uint8_t maze_cell(const MazeGrid& grid, int x, int y) { return grid.cells[cell_index(x, y)]; }
inline bool on_board(int x, int y) { return x >= 1 && x <= MAZE_WIDTH && y >= 1 && y <= MAZE_HEIGHT; }

struct PoisonPellet {
    uint8_t y;
    uint8_t x;
};

struct BonusPellet {
    uint8_t y;
    uint8_t x;
    int32_t active;
};

struct GameState {
    uint32_t score;
    uint16_t level;
    uint8_t lives;
    uint8_t entrance_y, entrance_x;
    uint8_t exit_y, exit_x;
    int32_t died;
    int32_t exit_reached;
    int32_t quit;
    int32_t clean_run;
    uint8_t poison_count;
    PoisonPellet poison[MAX_POISON];  // pellet j (1-based) is poison[j - 1]
    BonusPellet bonus[BONUS_COUNT];
    MazeGrid grid;
};

// Lives from program start to program end; zero until the first game.
extern GameState game;

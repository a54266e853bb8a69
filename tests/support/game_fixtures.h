#pragma once
// Small hand-made mazes and screen probes for tests of the play loop.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "maze/game_state.h"

struct Cell {
    int x, y;
    bool operator==(const Cell&) const = default;
};

// Every cell a wall, no poison pellet, every bonus pellet eaten: nothing draws random numbers.
void make_walled_maze(Cell entrance, Cell exit);
// Opens a straight run of cells from a to b (same row or column).
void open_run(Cell a, Cell b);
void add_poison(Cell at);
void add_bonus(Cell at);
// The cell showing the player's square (green border, black centre); {0, 0} when none does.
Cell player_on_screen();
// True when every pixel of the cell's 5x5 square has this colour.
bool cell_painted(Cell c, uint32_t color);
// Number of pixels of this colour on the whole screen.
int count_pixels(uint32_t color);

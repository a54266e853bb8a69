#pragma once
#include <cstdint>

// Top-left pixel of cell (x, y)'s 5x5 square: the one board geometry, for the game, its tools and
// the tests' screen readers.
inline int cell_left(int x) { return 5 * x + 45; }
inline int cell_top(int y) { return 5 * y + 45; }

// Fills the 5x5 square of cell (x, y).
void fill_cell(int x, int y, uint32_t color);
// Every cell of the grid, walls and everything else in the board palette's colours, row by row.
void draw_board();
// Arrow outside the board pointing at the border cell (x, y); a cell on no border gets none.
void draw_arrow(int x, int y, uint32_t color);

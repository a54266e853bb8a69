/*
 * Paints the maze grid as 5x5 pixel squares in the current palette and marks border cells with
 * arrows in the margin.
 */
#include "play/board.h"

#include "maze/game_state.h"
#include "platform/platform.h"
#include "play/board_palette.h"

void fill_cell(int x, int y, uint32_t color) {
    // Both corners belong to the box, hence + 4: column 1 covers pixels 50 to 54 and column 2
    // starts at 55.
    sys_fill_box(cell_left(x), cell_top(y), cell_left(x) + 4, cell_top(y) + 4, color);
}

void draw_board() {
    for (int y = 1; y <= MAZE_HEIGHT; ++y)
        for (int x = 1; x <= MAZE_WIDTH; ++x)
            fill_cell(x, y, maze_cell(game.grid, x, y) == CELL_WALL ? board_palette.wall : board_palette.corridor);
}

void draw_arrow(int x, int y, uint32_t color) {
    const int cx = cell_left(x) + 2, cy = cell_top(y) + 2;
    // Columns are tested before rows, so a corner cell gets a sideways arrow. The tip stops just
    // off the square: for x = 1, cx is 52 and the tip is at 49.
    if (x == 1) {
        sys_line(cx - 10, cy - 7, cx - 3, cy, color);
        sys_line(cx - 3, cy, cx - 10, cy + 7, color);
        sys_line(cx - 30, cy, cx - 3, cy, color);
    } else if (x == MAZE_WIDTH) {
        sys_line(cx + 10, cy - 7, cx + 3, cy, color);
        sys_line(cx + 3, cy, cx + 10, cy + 7, color);
        sys_line(cx + 30, cy, cx + 3, cy, color);
    } else if (y == 1) {
        sys_line(cx - 7, cy - 10, cx, cy - 3, color);
        sys_line(cx, cy - 3, cx + 7, cy - 10, color);
        sys_line(cx, cy - 30, cx, cy - 3, color);
    } else if (y == MAZE_HEIGHT) {
        sys_line(cx - 7, cy + 10, cx, cy + 3, color);
        sys_line(cx, cy + 3, cx + 7, cy + 10, color);
        sys_line(cx, cy + 30, cx, cy + 3, color);
    }
}

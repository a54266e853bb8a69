/*
 * Walks the pellets at random through the open cells and settles what happens when one is on the
 * trail. The play loop runs check_hits before each movement step, so hits are settled before
 * anything moves again.
 */
#include "play/pellets.h"

#include "maze/game_state.h"
#include "platform/platform.h"
#include "play/board.h"
#include "play/board_palette.h"

namespace {

// The draw is made even when the step is then refused, so the random sequence never depends on the maze.
void step_pellet(uint8_t& x, uint8_t& y, uint32_t color) {
    int d = sys_random_int(4, 0);
    int nx = x + STEP_DX[d], ny = y + STEP_DY[d];
    if (!on_board(nx, ny) || maze_cell(game.grid, nx, ny) == CELL_WALL) return;
    // Corridor is the right colour to leave behind: had this cell been trail, check_hits would
    // have ended the attempt or eaten the bonus.
    fill_cell(x, y, board_palette.corridor);
    x = static_cast<uint8_t>(nx);
    y = static_cast<uint8_t>(ny);
    fill_cell(x, y, color);
}

}  // namespace

void move_pellets() {
    for (int j = 0; j < game.poison_count; ++j) step_pellet(game.poison[j].x, game.poison[j].y, board_palette.poison);
    for (BonusPellet& b : game.bonus)
        if (b.active == 1) step_pellet(b.x, b.y, board_palette.bonus);
}

void check_hits() {
    for (int j = 0; j < game.poison_count; ++j) {
        if (maze_cell(game.grid, game.poison[j].x, game.poison[j].y) == CELL_TRAIL) {
            game.died = 1;
            --game.lives;
            game.clean_run = 0;
            // Without this, two poison pellets on the trail in one pass would cost two lives.
            break;
        }
    }
    for (BonusPellet& b : game.bonus) {
        if (b.active == 1 && maze_cell(game.grid, b.x, b.y) == CELL_TRAIL) {
            b.active = 0;
            fill_cell(b.x, b.y, board_palette.trail);
        }
    }
}

/*
 * Counts the trail cells and eaten bonuses left in the finished maze, turns them into points and
 * adds them to the running score before the total is shown. The grid and bonus list must still be
 * those of the level just played, so this has to run before the next maze is generated.
 */
#include "flow/level_complete_screen.h"

#include <string>

#include "base/colors.h"
#include "base/key_waits.h"
#include "base/text.h"
#include "maze/game_state.h"
#include "platform/platform.h"

void level_complete_screen() {
    uint16_t trail_cells = 0;
    for (int x = 1; x <= MAZE_WIDTH; ++x)
        for (int y = 1; y <= MAZE_HEIGHT; ++y)
            if (maze_cell(game.grid, x, y) == CELL_TRAIL) ++trail_cells;
    // generate_maze sets active to 1 on every bonus, so a 0 here was cleared during play.
    uint8_t bonuses_eaten = 0;
    for (const BonusPellet& b : game.bonus)
        if (b.active == 0) ++bonuses_eaten;

    // 32-bit arithmetic throughout; the trail points are shown signed, everything else unsigned.
    const uint32_t trail_points = uint32_t{trail_cells} * game.level * 5u;
    const uint32_t bonus_points = uint32_t{bonuses_eaten} * game.level * 1000u;
    // On level 3, 200 trail cells give 3000 points and 2 bonuses give 6000: 9000 together, or
    // 18000 after a clean run.
    uint32_t level_score = trail_points + bonus_points;
    if (game.clean_run == 1) level_score *= 2u;

    sys_clear_screen();
    banner_fill("= = =   L E V E L   C O M P L E T E   = = =", 24, 52, false, COLOR_GREEN);
    sys_set_colors(COLOR_WHITE, COLOR_BLACK);
    print_centered(28, "Path covered = " + std::to_string(trail_cells) +
                           " blocks = " + std::to_string(static_cast<int32_t>(trail_points)) + " points.");
    print_centered(
        32, "Bonuses eaten = " + std::to_string(bonuses_eaten) + " = " + std::to_string(bonus_points) + " points.");
    print_centered(36, std::string("Clean run (no deaths) x2 bonus: ") + (game.clean_run == 1 ? "Yes" : "No"));
    print_centered(40, "Score for this level = " + std::to_string(level_score) + " points.");
    game.score += level_score;
    sys_set_colors(COLOR_RED, COLOR_BLACK);
    print_centered(44, "TOTAL SCORE = " + std::to_string(game.score));
    sys_set_colors(COLOR_WHITE, COLOR_BLACK);
    print_centered(48, "Press Enter to continue...");
    wait_for_enter();
}

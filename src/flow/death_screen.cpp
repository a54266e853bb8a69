/*
 * Reports the remaining lives and replaces the maze before it waits for Enter, so the next attempt
 * has its new grid ready.
 */
#include "flow/death_screen.h"

#include <string>

#include "base/colors.h"
#include "base/key_waits.h"
#include "base/text.h"
#include "maze/game_state.h"
#include "maze/maze_generator.h"
#include "platform/platform.h"

void death_screen() {
    sys_clear_screen();
    banner_fill("= = =   Y O U   D I E D !   = = =", 30, 46, false, COLOR_RED);
    const std::string lives_message = game.lives <= 1 ? std::string("You have one life left.")
                                                      : "You have " + std::to_string(game.lives) + " lives remaining.";
    sys_set_colors(COLOR_WHITE, COLOR_BLACK);
    print_centered(34, lives_message);
    print_centered(38, "Please wait, generating maze...");
    // The level number is unchanged here, so a daily game counts this as the same level's next
    // attempt and seeds a different maze.
    generate_maze();
    print_centered(42, "Press Enter to continue...");
    wait_for_enter();
}

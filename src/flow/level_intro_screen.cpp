/*
 * Opens a level by advancing the shared game record first, since the banner and generate_maze both
 * read game.level, then holds the screen until Enter.
 */
#include "flow/level_intro_screen.h"

#include <string>
#include <utility>

#include "base/colors.h"
#include "base/key_waits.h"
#include "base/text.h"
#include "maze/game_state.h"
#include "maze/maze_generator.h"
#include "platform/platform.h"

std::string level_intro_note;

void level_intro_screen() {
    sys_clear_screen();
    ++game.level;
    game.clean_run = 1;
    const std::string banner = "= = =   L E V E L   " + std::to_string(game.level) + "   = = =";
    // All 192 colour draws come before the maze's, so the same seed gives the same maze.
    banner_fill(banner, 32, 44, true);
    sys_set_colors(COLOR_WHITE, COLOR_BLACK);
    print_centered(36, "Please wait, generating maze...");
    generate_maze();
    print_centered(40, "Press Enter to continue...");
    if (!level_intro_note.empty()) {
        sys_set_colors(COLOR_YELLOW, COLOR_BLACK);
        // The exchange empties the note as it is printed, so the next level does not repeat it
        // unless it is set anew.
        print_centered(42, std::exchange(level_intro_note, ""));
    }
    wait_for_enter();
}

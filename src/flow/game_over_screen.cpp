#include "flow/game_over_screen.h"

#include <string>

#include "maze/game_state.h"
#include "platform/platform.h"
#include "shell/conventions.h"

// Interim: the final score and a wait for Enter, until the high-score table takes over.
void game_over_screen() {
    sys_clear_screen();
    sys_set_colors(COLOR_YELLOW, COLOR_BLACK);
    print_centered(36, "FINAL SCORE = " + std::to_string(game.score));
    sys_set_colors(COLOR_WHITE, COLOR_BLACK);
    print_centered(40, "Press Enter to continue...");
    wait_for_enter();
}

#include "flow/game_over_screen.h"

#include <string>

#include "base/colors.h"
#include "base/key_waits.h"
#include "base/text.h"
#include "maze/game_state.h"
#include "platform/platform.h"
#include "scores/name_entry.h"
#include "scores/score_table.h"

void game_over_screen() {
    sys_clear_screen();
    banner_fill("= = =   G A M E   O V E R !   = = =", 32, 44, true);
    sys_set_colors(COLOR_YELLOW, COLOR_BLACK);
    print_centered(36, "FINAL SCORE = " + std::to_string(game.score));
    // The rank on the table as it stands, before anything is inserted.
    const int rank = qualifying_rank(game.score);
    sys_set_colors(COLOR_WHITE, COLOR_BLACK);
    if (rank == 0) {
        print_centered(40, "Press Enter to continue...");
        wait_for_enter();
        return;
    }
    // The trailing spaces lie under the name field, columns 61 to 80.
    print_centered(40, "You got a high score.  Enter your name:                     ");
    enter_name();
    std::string_view name = field_text(last_name, SCORE_NAME_WIDTH);
    // The level the game ended on was not completed.
    if (!name.empty()) insert_score(rank, name, static_cast<uint16_t>(game.level - 1), game.score);
    // Rewritten even when nothing was inserted.
    save_scores();
    const std::string problem = score_save_problem();
    if (problem.empty()) return;
    // Said before the title screen replaces this one, between the prompt and the lower banner.
    sys_set_colors(COLOR_RED, COLOR_BLACK);
    print_centered(41, problem.size() <= TEXT_COLUMNS ? problem : "..." + problem.substr(problem.size() - 97));
    sys_set_colors(COLOR_WHITE, COLOR_BLACK);
    print_centered(42, "The table keeps your score; the game tries again after the next game and at exit.");
    print_centered(43, "Press Enter to continue...");
    wait_for_enter();
}

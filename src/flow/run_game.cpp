#include "flow/run_game.h"

#include "flow/death_screen.h"
#include "flow/game_over_screen.h"
#include "flow/level_complete_screen.h"
#include "flow/level_intro_screen.h"
#include "maze/game_state.h"
#include "play/play_level.h"

void run_game() {
    game.score = 0;
    game.level = 0;
    game.lives = 10;
    game.died = 0;
    game.exit_reached = 0;
    game.quit = 0;
    bool level_completed = false;
    for (;;) {
        // A level finished in the same pass as a lost life still moves on to the next level:
        // replaying the old maze would count its trail and bonuses twice.
        if (game.died == 0 || level_completed) level_intro_screen();
        play_level();
        level_completed = false;
        if (game.exit_reached == 1 && game.quit == 0) {
            level_complete_screen();
            level_completed = true;
        } else if (game.died == 1 && game.lives >= 1 && game.exit_reached == 0 && game.quit == 0) {
            death_screen();
        }
        if (game.lives == 0 || game.quit == 1) break;
    }
    if (game.quit == 0) game_over_screen();
}

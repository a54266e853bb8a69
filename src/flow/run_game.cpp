#include "flow/run_game.h"

#include <algorithm>
#include <array>

#include "flow/death_screen.h"
#include "flow/game_over_screen.h"
#include "flow/level_complete_screen.h"
#include "flow/level_intro_screen.h"
#include "maze/game_checksum.h"
#include "maze/game_state.h"
#include "platform/platform.h"
#include "play/play_level.h"
#include "scores/name_entry.h"
#include "scores/score_file.h"
#include "scores/score_paths.h"
#include "scores/score_table.h"
#include "shell/version.h"

namespace {

// What outlives a game: the high-score table and the name typed last.
std::array<uint8_t, SCORE_FILE_SIZE + SCORE_NAME_WIDTH> lasting_state() {
    std::array<uint8_t, SCORE_FILE_SIZE + SCORE_NAME_WIDTH> state;
    const ScoreFileBytes table = encode_scores(high_scores);
    std::copy(table.begin(), table.end(), state.begin());
    std::copy(std::begin(last_name), std::end(last_name), state.begin() + SCORE_FILE_SIZE);
    return state;
}

}  // namespace

void run_game() {
    // A game starts from the table and the name typed last; a replay of one recorded game starts
    // from the ones it was played with.
    std::array<uint8_t, SCORE_FILE_SIZE + SCORE_NAME_WIDTH> start = lasting_state();
    if (sys_game_begins(start.data(), start.size(), GAME_VERSION)) {
        ScoreFileBytes recorded;
        std::copy(start.begin(), start.begin() + SCORE_FILE_SIZE, recorded.begin());
        high_scores = decode_scores(recorded);
        std::copy(start.begin() + SCORE_FILE_SIZE, start.end(), std::begin(last_name));
    }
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
    make_score_directory();
    const auto left = lasting_state();
    sys_game_ends(game.score, game.level, bytes_checksum(left.data(), left.size()),
                  score_directory() + SYS_PATH_SEPARATOR + LAST_GAME_FILE_NAME);
}

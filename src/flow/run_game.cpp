#include "flow/run_game.h"

#include <algorithm>
#include <array>

#include "base/options.h"
#include "base/version.h"
#include "flow/death_screen.h"
#include "flow/game_over_screen.h"
#include "flow/level_complete_screen.h"
#include "flow/level_intro_screen.h"
#include "maze/daily_seeding.h"
#include "maze/game_checksum.h"
#include "maze/game_state.h"
#include "platform/platform.h"
#include "play/play_level.h"
#include "scores/name_entry.h"
#include "scores/score_file.h"
#include "scores/score_paths.h"
#include "scores/score_table.h"

namespace {

// What outlives a game: the high-score table, the name typed last and the score file as the run
// last saw it.
constexpr std::size_t LASTING_SIZE = 2 * SCORE_FILE_SIZE + SCORE_NAME_WIDTH;

std::array<uint8_t, LASTING_SIZE> lasting_state() {
    std::array<uint8_t, LASTING_SIZE> state;
    const ScoreFileBytes table = encode_scores(high_scores), known = known_score_file();
    auto at = std::copy(table.begin(), table.end(), state.begin());
    at = std::copy(std::begin(last_name), std::end(last_name), at);
    std::copy(known.begin(), known.end(), at);
    return state;
}

void restore_lasting_state(const std::array<uint8_t, LASTING_SIZE>& state) {
    ScoreFileBytes table, known;
    auto at = state.begin();
    std::copy(at, at + SCORE_FILE_SIZE, table.begin());
    at += SCORE_FILE_SIZE;
    std::copy(at, at + SCORE_NAME_WIDTH, std::begin(last_name));
    at += SCORE_NAME_WIDTH;
    std::copy(at, at + SCORE_FILE_SIZE, known.begin());
    high_scores = decode_scores(table);
    set_known_score_file(known);
}

}  // namespace

void run_game() {
    // A replay of one recorded game starts from what it was played with.
    std::array<uint8_t, LASTING_SIZE> start = lasting_state();
    // The options screen may have changed them since start-up: the game's recording keeps them as they are now.
    sys_set_asking_options(asking_options(options));
    if (sys_game_begins(start.data(), start.size(), GAME_VERSION)) restore_lasting_state(start);
    sys_game_daily(daily_seeding.on, daily_seeding.day_seed);
    daily_seeding.seeded_level = 0;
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
    // A daily game's recording ends with its play, so that it is kept before any screen waits for a
    // key: the daily game shows the game-over screen after. Daily recordings made before hold that
    // screen here, and their replay shows it where they have it.
    if (game.quit == 0 && (!daily_seeding.on || sys_replay_game_goes_on())) game_over_screen();
    make_score_directory();
    const auto left = lasting_state();
    sys_game_ends(game.score, game.level, bytes_checksum(left.data(), left.size()),
                  score_directory() + SYS_PATH_SEPARATOR + LAST_GAME_FILE_NAME);
    // A daily game is one game; the next one from the title is the player's own again.
    daily_seeding.on = false;
}

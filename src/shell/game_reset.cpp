/*
 * Goes through the globals that outlive a single game one by one and assigns each a given, fresh
 * or default value, so a new global of that kind needs a line here too.
 */
#include "shell/game_reset.h"

#include <cstring>

#include "base/settings.h"
#include "flow/level_intro_screen.h"
#include "maze/daily_seeding.h"
#include "maze/game_state.h"
#include "play/board_palette.h"
#include "play/play_level.h"
#include "scores/name_entry.h"
#include "scores/score_file.h"
#include "scores/score_table.h"

void reset_game_state(const GameOptions& given, const RememberedOptions& remembered) {
    options = given;
    remembered_options = remembered;
    game = GameState{};
    std::memset(last_name, 0, sizeof last_name);
    high_scores = HighScoreTable{};
    forget_score_file();
    daily_seeding = DailySeeding{};
    // The result is dereferenced at once, so "classic" must stay a name that find_board_palette
    // knows.
    board_palette = *find_board_palette("classic");
    score_folder_base.clear();
    attempt_limit_seconds = DEFAULT_ATTEMPT_SECONDS;
    // What a daily game tells the next level screen and the Esc question.
    level_intro_note.clear();
    leave_question = DEFAULT_LEAVE_QUESTION;
}

#include "daily_fixture.h"

#include <stdlib.h>

#include <cstring>

#include "base/options.h"
#include "maze/daily_seeding.h"
#include "platform/headless/headless.h"
#include "platform/journal/journal.h"
#include "scores/name_entry.h"
#include "scores/score_table.h"

void forget_daily_game_state() {
    journal_reset();
    headless_reset();
    daily_seeding = {};
    options = GameOptions{};
    // The table's entry took the board name: the next test starts from no name.
    std::memset(last_name, 0, sizeof last_name);
    reset_scores();
    ::unsetenv("XDG_CONFIG_HOME");
}

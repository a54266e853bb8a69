#pragma once
// What a daily game's test leaves behind in the process, put back for the next test.

// The journal, the headless backend, the day's seeding, the options, the name typed last, the
// high-score table and XDG_CONFIG_HOME.
void forget_daily_game_state();

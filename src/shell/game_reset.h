#pragma once
// The game's long-lived state as a new process has it when main has read its options: the tests
// start each case from it, and a replay starts (and seeks back to) its run from it.
#include "base/options.h"
#include "base/options_file.h"

// Options and the options file's memory become the given ones; the game, the last name typed, the
// scores and what this run knows of their file, the daily seeding, the board palette and what
// start-up reads from the environment go back to their first values.
void reset_game_state(const GameOptions& given, const RememberedOptions& remembered);

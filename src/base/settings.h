#pragma once
// What start-up reads from the environment, kept for the whole run.
#include <string>

// The APPDATA value read at start-up ("" when unset): base of the score folder.
extern std::string score_folder_base;

// Seconds an attempt lasts: five minutes.
inline constexpr double DEFAULT_ATTEMPT_SECONDS = 300.0;
extern double attempt_limit_seconds;

// Once, before anything is drawn: reads the environment the game depends on.
void init_constants();

#pragma once
// Every file the game keeps between runs, which --record must never replace.
#include <vector>

#include "platform/platform.h"

// The score file and its lock, the options, the daily board's settings, the kept daily runs and
// the last game, each with what it is; main, before a recording starts.
std::vector<SysKeptFile> files_the_game_keeps();

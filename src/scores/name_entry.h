#pragma once
// The one-line name editor of a qualifying game, at row 40, columns 61 to 80.
#include "scores/score_table.h"

// The name entered last in this run (text then NULs), never saved; the next entry starts from it.
extern char last_name[SCORE_NAME_WIDTH];

// Takes up to 20 characters until Enter; leaves them in last_name without leading or trailing spaces.
void enter_name();

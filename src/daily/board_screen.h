#pragma once
// The day's board in the game: the top ten, the player's own place and days, Left/Right for the
// days before. B on the title, and after a daily game, when the player's line to share is offered.
#include <string>

// Shows the board of `date` ("" for today) until Esc or Enter; with `share`, offers the player's
// line for that day (sys_share_text) once the board has it.
void board_screen(const std::string& date, bool share);

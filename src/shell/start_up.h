#pragma once
#include <string_view>

// True when the joined, upper-cased arguments contain "/W" anywhere.
bool wants_window(std::string_view command_line);
// Seeds chance, reads the environment and the score file, picks the board palette, opens the screen; exits with status
// 1 if no screen can be had.
void start_up();

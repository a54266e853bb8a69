#pragma once
// The name on the day's board: asked once, on a screen like the name entry, with its rules.
#include <string>

// Takes the name with the name entry's editor, starting from `current`; "" when left empty.
std::string board_name_screen(const std::string& current);

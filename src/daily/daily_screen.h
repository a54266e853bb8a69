#pragma once
// What the daily maze's screens share: the heading and lines that wrap at word boundaries.
#include <cstdint>
#include <string>

#include "base/colors.h"

// A clear screen with the daily maze's heading, ready for white text.
void daily_heading();
// The line centred from `row`, wrapped at spaces inside the screen's width; the row after it.
int say(int row, const std::string& line, uint32_t color = COLOR_WHITE);
// The line with its first letter a capital: the server's words begin a sentence on the screen.
std::string upper_first(std::string line);

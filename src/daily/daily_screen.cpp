/*
 * Draws the shared parts of the daily screens; both drawing functions leave the colour white.
 */
#include "daily/daily_screen.h"

#include "base/text.h"
#include "platform/platform.h"

void daily_heading() {
    sys_clear_screen();
    sys_set_colors(COLOR_CYAN, COLOR_BLACK);
    print_centered(30, "T H E   D A I L Y   M A Z E");
    sys_set_colors(COLOR_WHITE, COLOR_BLACK);
}

// Even an empty line takes one row, since wrap_words returns at least one, so callers can stack
// lines by the result.
int say(int row, const std::string& line, uint32_t color) {
    sys_set_colors(color, COLOR_BLACK);
    for (const std::string& part : wrap_words(line)) print_centered(row++, part);
    sys_set_colors(COLOR_WHITE, COLOR_BLACK);
    return row;
}

std::string upper_first(std::string line) {
    if (!line.empty() && line[0] >= 'a' && line[0] <= 'z') line[0] = static_cast<char>(line[0] - 'a' + 'A');
    return line;
}

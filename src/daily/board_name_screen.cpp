#include "daily/board_name_screen.h"

#include <algorithm>
#include <cstring>

#include "base/colors.h"
#include "base/text.h"
#include "platform/platform.h"
#include "scores/name_entry.h"

std::string board_name_screen(const std::string& current) {
    sys_clear_screen();
    sys_set_colors(COLOR_CYAN, COLOR_BLACK);
    print_centered(30, "T H E   D A I L Y   M A Z E");
    sys_set_colors(COLOR_WHITE, COLOR_BLACK);
    print_centered(34, "Everyone plays the same mazes today; the best games go on the day's board.");
    print_centered(36, "The name is asked once and remembered.  Enter a blank name to go back.");
    // As on the game-over screen: the trailing spaces lie under the field, columns 61 to 80.
    const std::string prompt = "Your name on the board:";
    print_centered(40, prompt + std::string(60 - prompt.size(), ' '));
    // The editor works on last_name; the high-score entry's own name is kept as it was.
    char kept[SCORE_NAME_WIDTH];
    std::memcpy(kept, last_name, sizeof kept);
    std::memset(last_name, 0, sizeof last_name);
    std::memcpy(last_name, current.data(), std::min(current.size(), sizeof last_name));
    enter_name();
    std::string name(field_text(last_name, SCORE_NAME_WIDTH));
    std::memcpy(last_name, kept, sizeof kept);
    return name;
}

/*
 * Sets the start-up values from the environment and supplies text placement, letter case, key
 * waiting and banner drawing. Drawing goes through center_column and print_centered to the sys_
 * calls, and key waiting polls sys_read_key, where an empty string means no key has come.
 * init_constants has to run before the two globals hold their environment values.
 */
#include "shell/conventions.h"

#include <cmath>
#include <cstdlib>

#include "platform/platform.h"

std::string score_folder_base;
double attempt_limit_seconds = 300.0;

void init_constants() {
    score_folder_base = sys_getenv("APPDATA");
    // Only a whole number of seconds from 1 to 300 is taken; anything else keeps the five minutes.
    std::string limit = sys_getenv("KELVARAN_ATTEMPT_SECONDS");
    char* end = nullptr;
    // end stays null for an unset variable and otherwise points at the first character not taken:
    // "90" gives 90, while "90s", "0" and "301" give 300.
    long seconds = limit.empty() ? 0 : std::strtol(limit.c_str(), &end, 10);
    attempt_limit_seconds =
        (end && *end == '\0' && seconds >= 1 && seconds <= 300) ? static_cast<double>(seconds) : 300.0;
}

int center_column(std::string_view text) {
    return 51 - static_cast<int>(std::floor(static_cast<double>(text.size()) / 2 + 0.5));
}

void print_centered(int row, std::string_view text, bool line_feed) {
    sys_locate(row, center_column(text));
    sys_print(text, line_feed);
}

std::string upper_case(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

void drain_keys() {
    while (!sys_read_key().empty()) {
    }
}

std::string next_key() {
    for (;;) {
        std::string key = sys_read_key();
        if (!key.empty()) return key;
    }
}

namespace {

void wait_for(std::string_view wanted) {
    // Keys typed before the wait do not count; other keys that come during it are swallowed.
    drain_keys();
    while (sys_read_key() != wanted) {
    }
}

}  // namespace

void wait_for_enter() { wait_for(KEY_ENTER); }

void wait_for_esc() { wait_for(KEY_ESC); }

void banner_fill(std::string_view text, int last_top_row, int first_bottom_row, bool random_colors, uint32_t color) {
    auto row_color = [&] {
        if (!random_colors) return color;
        // Separate statements fix the order of the three draws, which a single expression would
        // leave open.
        uint32_t r = static_cast<uint32_t>(sys_random_int(206, 50));
        uint32_t g = static_cast<uint32_t>(sys_random_int(206, 50));
        uint32_t b = static_cast<uint32_t>(sys_random_int(206, 50));
        return 0xFF000000u + r * 65536u + g * 256u + b;
    };
    for (int row = 1; row <= last_top_row; ++row) {
        sys_set_colors(row_color(), COLOR_BLACK);
        print_centered(row, text, true);
    }
    for (int row = first_bottom_row; row <= 75; ++row) {
        sys_set_colors(row_color(), COLOR_BLACK);
        print_centered(row, text, false);
    }
}

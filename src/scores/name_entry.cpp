/*
 * Edits a fixed-width line in place, redrawing all of it before each key wait, then trims it into
 * last_name, where the next call finds its starting text.
 */
#include "scores/name_entry.h"

#include <string>

#include "base/colors.h"
#include "base/key_waits.h"
#include "base/keys.h"
#include "platform/platform.h"

char last_name[SCORE_NAME_WIDTH];

namespace {

constexpr int FIELD_ROW = 40;
constexpr int FIELD_COLUMN = 61;

std::string without_trailing_spaces(std::string text) {
    // For all spaces the search gives npos, and npos + 1 wraps to 0, so everything is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

}  // namespace

void enter_name() {
    std::string line(SCORE_NAME_WIDTH, ' ');
    std::string start = without_trailing_spaces(std::string(field_text(last_name, SCORE_NAME_WIDTH)));
    // Keeps the full width, so a redraw also blanks erased characters: "ANNA" leaves 16 spaces
    // after it and next at 4.
    line.replace(0, start.size(), start);
    // Index of the next typed character; the line is full at SCORE_NAME_WIDTH.
    std::size_t next = without_trailing_spaces(line).size();
    sys_set_colors(COLOR_YELLOW, COLOR_BLUE);
    sys_text_entry(true, without_trailing_spaces(line));
    // Keys already queued count as typed: no drain.
    for (;;) {
        sys_locate(FIELD_ROW, FIELD_COLUMN);
        sys_print(line, true);
        std::string key = next_key();
        unsigned char code = static_cast<unsigned char>(key[0]);
        if (code >= 32 && code <= 126) {
            if (next < SCORE_NAME_WIDTH) line[next++] = key[0];
        } else if (key == KEY_BACKSPACE || key == KEY_LEFT) {
            if (next > 0) line[--next] = ' ';
        } else if (key == KEY_ENTER || sys_replay_stopping()) {
            // A stopping replay answers waits with Esc, which types and erases nothing; without
            // that test the loop would never end.
            break;
        }
    }
    std::string name = without_trailing_spaces(line);
    name.erase(0, name.find_first_not_of(' '));
    store_text(last_name, SCORE_NAME_WIDTH, name);
    sys_text_entry(false, name);
    sys_set_background(COLOR_BLACK);
}

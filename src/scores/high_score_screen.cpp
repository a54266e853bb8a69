/*
 * Shows the score table and alternates between it and the clear question until Esc is pressed. The
 * heading and the rules are drawn once, while each turn of the loop redraws the entries and the
 * footer and waits for C or Esc. On C the table area is blanked to make room for the question, and
 * a yes resets the shared high_scores before the next turn draws it again.
 */
#include "scores/high_score_screen.h"

#include <algorithm>
#include <string>

#include "base/colors.h"
#include "base/key_waits.h"
#include "base/keys.h"
#include "base/text.h"
#include "platform/platform.h"
#include "scores/score_table.h"

namespace {

constexpr std::string_view HEADING = "H     I     G     H          S     C     O     R     E     S";
constexpr std::string_view COLUMN_TITLES = "NAME                     DATE           LEVEL     SCORE";
constexpr std::string_view FOOTER = "Press C to clear.          Press Esc to return to main menu.";
constexpr std::string_view QUESTION = "Are you sure you want to clear the scores (y/n?)";
// Sixty is also the length of the rules and of the blanks in blank_table; a longer footer would
// leave its ends on screen behind the question.
static_assert(HEADING.size() == 60 && FOOTER.size() == 60);

// The titles are one string printed at TABLE_COLUMN, so moving a column here means respacing
// COLUMN_TITLES as well.
constexpr int TABLE_COLUMN = 21;
constexpr int DATE_COLUMN = 46;
constexpr int LEVEL_COLUMN = 61;
constexpr int SCORE_COLUMN = 71;
constexpr int QUESTION_ROW = 38;

// Rank 1 lands on row 26 and rank 10 on row 53, between the titles on row 23 and the lower rule on
// row 55.
int entry_row(int rank) { return 23 + 3 * rank; }

void print_at(int row, int column, std::string_view text, bool line_feed) {
    sys_locate(row, column);
    sys_print(text, line_feed);
}

// Every byte of the field, a NUL as a blank cell: bytes after an inner NUL still show.
std::string all_cells(const char* field, std::size_t width) {
    std::string text(field, width);
    std::replace(text.begin(), text.end(), '\0', ' ');
    return text;
}

// An empty slot has level and score 0, so it shows dashes in these columns too.
std::string number_or_dash(uint32_t value) { return value == 0 ? "-" : std::to_string(value); }

void draw_entries() {
    sys_set_colors(COLOR_WHITE, COLOR_BLACK);
    print_at(23, TABLE_COLUMN, COLUMN_TITLES, true);
    for (int rank = 1; rank <= SCORE_RANKS; ++rank) {
        const HighScoreEntry& entry = high_scores.entries[rank - 1];
        const int row = entry_row(rank);
        sys_set_colors(rank % 2 == 1 ? COLOR_DARK_CYAN : COLOR_CYAN, COLOR_BLACK);
        // Only the exact 20-character default marks an empty slot; a typed "<EMPTY>" shows as typed.
        bool default_name = std::string_view(entry.name, SCORE_NAME_WIDTH) == DEFAULT_NAME;
        bool default_date = std::string_view(entry.date, SCORE_DATE_WIDTH) == DEFAULT_DATE;
        print_at(row, TABLE_COLUMN, default_name ? "-" : all_cells(entry.name, SCORE_NAME_WIDTH), false);
        print_at(row, DATE_COLUMN, default_date ? "-" : all_cells(entry.date, SCORE_DATE_WIDTH), false);
        print_at(row, LEVEL_COLUMN, number_or_dash(entry.level), false);
        print_at(row, SCORE_COLUMN, number_or_dash(entry.score), false);
    }
    sys_set_colors(COLOR_WHITE, COLOR_BLACK);
    print_centered(56, FOOTER);
}

// The table rows and the footer give way to the question; the heading and the rules stay.
void blank_table() {
    // From column 21 these reach column 80, which still covers a ten-digit score starting at
    // column 71.
    const std::string blanks(60, ' ');
    print_at(23, TABLE_COLUMN, blanks, true);
    print_centered(56, blanks);
    for (int rank = 1; rank <= SCORE_RANKS; ++rank) print_at(entry_row(rank), TABLE_COLUMN, blanks, false);
}

}  // namespace

void show_high_scores() {
    sys_clear_screen();
    const std::string rule(60, static_cast<char>(196));
    sys_set_colors(COLOR_MAGENTA, COLOR_BLACK);
    print_centered(20, HEADING);
    sys_set_colors(COLOR_BLUE, COLOR_BLACK);
    print_centered(21, rule);
    print_centered(55, rule);
    for (;;) {
        draw_entries();
        drain_keys();
        std::string key;
        do {
            key = upper_case(next_key());
        } while (key != KEY_C && key != KEY_ESC);
        if (key == KEY_ESC) return;
        // The question is printed in the white on black that draw_entries set last.
        blank_table();
        print_centered(QUESTION_ROW, QUESTION);
        // Keys queued before the question appeared, such as a repeated C or an early Y, must not
        // answer it.
        drain_keys();
        std::string answer = upper_case(next_key());
        // Any key but Y keeps the scores. Esc also leaves the screen, while the others go back to
        // the table.
        if (answer == KEY_Y) reset_scores();
        print_at(QUESTION_ROW, 1, std::string(100, ' '), true);
        if (answer == KEY_ESC) return;
    }
}

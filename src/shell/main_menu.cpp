/*
 * Paints the title screen from line-drawing characters and runs the key loop behind it.
 * draw_title_screen clears first, then paints in layers, setting the colours ahead of each: box,
 * frame and rules, then the letters inside the box, then the text. main_menu hands control to a
 * game or another screen and, when that returns, paints the whole title again, since nothing here
 * saves what was on the screen.
 */
#include "shell/main_menu.h"

#include <string>

#include "base/colors.h"
#include "base/key_waits.h"
#include "base/keys.h"
#include "base/text.h"
#include "base/version.h"
#include "daily/board_screen.h"
#include "daily/daily_game.h"
#include "flow/run_game.h"
#include "platform/platform.h"
#include "scores/high_score_screen.h"
#include "shell/help_screen.h"
#include "shell/options_screen.h"

namespace {

// Single bytes of code page 437, so a string's length is also its width in columns; the UTF-8
// signs beside them would take three bytes each.
constexpr char H_LINE = '\xC4';        // ─
constexpr char V_LINE = '\xB3';        // │
constexpr char TOP_LEFT = '\xDA';      // ┌
constexpr char TOP_RIGHT = '\xBF';     // ┐
constexpr char BOTTOM_LEFT = '\xC0';   // └
constexpr char BOTTOM_RIGHT = '\xD9';  // ┘
constexpr char T_DOWN = '\xC2';        // ┬
constexpr char T_UP = '\xC1';          // ┴
constexpr char T_LEFT = '\xB4';        // ┤
constexpr char T_RIGHT = '\xC3';       // ├

const std::string THREE_LINES(3, H_LINE);

// Rows 19 and 23 of the title box: a corner, eight cells of three rules joined by tees, a corner.
std::string box_edge(char left, char tee, char right) {
    // A corner, three rules, seven times a tee with three rules, and a corner come to 1 + 3 + 28 +
    // 1 = 33 characters, so an edge started at column 34 ends at column 66.
    std::string edge(1, left);
    edge += THREE_LINES;
    for (int i = 0; i < 7; ++i) edge += tee + THREE_LINES;
    return edge + right;
}

// Rows 20 and 22: eight open cells.
void box_cells_row(int row) {
    sys_locate(row, 34);
    for (int i = 0; i < 8; ++i) {
        sys_print(std::string(1, V_LINE), false);
        sys_print_blanks(3);
    }
    sys_print(std::string(1, V_LINE), true);
}

void draw_title_box() {
    sys_locate(19, 34);
    sys_print(box_edge(TOP_LEFT, T_DOWN, TOP_RIGHT), true);
    box_cells_row(20);
    // The middle row differs from rows 20 and 22 at its ends, where tees in columns 34 and 66 meet
    // the rules that draw_frame brings up to columns 33 and 67.
    sys_locate(21, 34);
    sys_print(std::string(1, T_LEFT), false);
    for (int i = 0; i < 7; ++i) {
        sys_print_blanks(3);
        sys_print(std::string(1, V_LINE), false);
    }
    sys_print_blanks(3);
    sys_print(std::string(1, T_RIGHT), true);
    box_cells_row(22);
    sys_locate(23, 34);
    sys_print(box_edge(BOTTOM_LEFT, T_UP, BOTTOM_RIGHT), true);
}

void draw_frame() {
    const std::string ten_lines(10, H_LINE);
    sys_locate(21, 24);
    sys_print(ten_lines, true);
    sys_locate(21, 67);
    sys_print(ten_lines, true);
    sys_locate(21, 23);
    sys_print(std::string(1, TOP_LEFT), true);
    sys_locate(21, 77);
    sys_print(std::string(1, TOP_RIGHT), true);
    for (int row = 22; row <= 55; ++row) {
        sys_locate(row, 23);
        sys_print(std::string(1, V_LINE), true);
        sys_locate(row, 77);
        sys_print(std::string(1, V_LINE), true);
    }
    sys_locate(56, 23);
    sys_print(std::string(1, BOTTOM_LEFT), false);
    // Fifty-three rules fill columns 24 to 76, between the sides at 23 and 77.
    sys_print(std::string(53, H_LINE), false);
    sys_print(std::string(1, BOTTOM_RIGHT), true);
}

void draw_rule_stacks() {
    const std::string rule(33, H_LINE);
    // The stacks are as wide as the title box and stop at rows 18 and 57, next to the box's top
    // edge on row 19 and the frame's bottom on row 56.
    for (int row = 1; row <= 18; ++row) print_centered(row, rule, true);
    for (int row = 57; row <= 75; ++row) print_centered(row, rule, false);
}

}  // namespace

void draw_title_screen() {
    sys_clear_screen();
    sys_set_colors(COLOR_BLUE, COLOR_BLACK);
    draw_title_box();
    draw_frame();
    draw_rule_stacks();

    sys_set_colors(COLOR_MAGENTA, COLOR_BLACK);
    const std::string name = "KELVARAN";
    for (int j = 1; j <= 8; ++j) {
        // The middle of cell j: j = 1 gives column 36 and j = 8 gives 64. The letters must come
        // after draw_title_box, which prints blanks over these cells.
        sys_locate(21, 32 + 4 * j);
        sys_print(name.substr(j - 1, 1), true);
    }

    sys_set_colors(COLOR_CYAN, COLOR_BLACK);
    print_centered(27, "KELVARAN " + std::string(GAME_VERSION));
    print_centered(29, "A maze of a hundred rows, five minutes on the clock");
    print_centered(31, "Written by the Kelvaran developers");
    print_centered(33, "Free to play, free to share");

    sys_set_colors(COLOR_WHITE, COLOR_BLACK);
    print_centered(37, "ENTER.......................Play");
    print_centered(40, "\x1B\x18\x19\x1A........................Move");
    print_centered(43, "P..........................Pause");
    print_centered(46, "F1..........................Help");
    print_centered(49, "H....................High Scores");
    print_centered(52, "ESC.........................Quit");
}

void main_menu() {
    draw_title_screen();
    for (;;) {
        // Upper case lets a typed h or d match as well. A key with no branch below goes round to
        // the next wait without a redraw.
        std::string key = upper_case(next_key());
        if (key == KEY_ENTER) {
            run_game();
            draw_title_screen();
        } else if (key == KEY_F1) {
            help_screen();
            draw_title_screen();
        } else if (key == KEY_H) {
            show_high_scores();
            draw_title_screen();
        } else if (key == "D") {
            // An addition: the day's maze, with no line of its own on the title.
            daily_game();
            draw_title_screen();
        } else if (key == KEY_B) {
            // An addition, like D: the day's board, with no line on the title.
            board_screen("", false);
            draw_title_screen();
        } else if (key == KEY_O) {
            // Not on the title's list: the title's text stays as it always was.
            options_screen();
            draw_title_screen();
        } else if (key == KEY_ESC) {
            return;
        }
    }
}

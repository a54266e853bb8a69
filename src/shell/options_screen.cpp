/*
 * Shows the settings as a list and changes the chosen one in place. options_screen keeps the
 * chosen index and reads the keys; a change passes through offered(), then change(), then a redraw
 * of the rows, and last the save. change() writes both the running options and the remembered
 * ones, and applies the result to the board palette or the window. A save that fails undoes
 * nothing: the new value stays in force and the status row gives the reason.
 */
#include "shell/options_screen.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "base/colors.h"
#include "base/key_waits.h"
#include "base/keys.h"
#include "base/options.h"
#include "base/options_file.h"
#include "base/text.h"
#include "daily/device_screen.h"
#include "platform/platform.h"
#include "play/board_palette.h"

namespace {

// Each arrow is a two-character key, 0xFF and then a code. Keys are compared as whole strings, so
// Up, whose second character is an H, does not equal a typed H.
constexpr std::string_view ARROW_UP = "\xFF\x48";
constexpr std::string_view ARROW_DOWN = "\xFF\x50";
constexpr std::string_view ARROW_RIGHT = "\xFF\x4D";

constexpr int FIRST_ROW = 24;
constexpr int ROW_STEP = 4;
constexpr int LINE_WIDTH = 44;
constexpr int STATUS_ROW = 52;

enum class Setting { palette, wasd, scale, integer_scale };

// Always the same four rows, so the keys that reach one do the same wherever a recording of them
// is replayed; where the game sizes no window (the page) the window's two read as not here.
constexpr Setting SETTINGS[] = {Setting::palette, Setting::wasd, Setting::scale, Setting::integer_scale};
constexpr std::size_t SETTING_COUNT = std::size(SETTINGS);

bool window_setting(Setting setting) { return setting == Setting::scale || setting == Setting::integer_scale; }

// A window setting counts only when the platform reports at least one window scale. The row can
// still be chosen, but it shows "desktop only" and options_screen skips its change.
bool offered(Setting setting) { return !window_setting(setting) || sys_window_scales() > 0; }

const char* label(Setting setting) {
    switch (setting) {
        case Setting::palette:
            return "Board colours";
        case Setting::wasd:
            return "W A S D move too";
        case Setting::scale:
            return "Window size";
        case Setting::integer_scale:
            return "Whole multiples only";
    }
    return "";
}

std::string value_text(Setting setting) {
    if (!offered(setting)) return "desktop only";
    switch (setting) {
        case Setting::palette:
            return options.palette;
        case Setting::wasd:
            return options.wasd ? "on" : "off";
        case Setting::scale:
            return options.scale == 0 ? "largest" : std::to_string(options.scale) + " x 800x600";
        case Setting::integer_scale:
            return options.integer_scale ? "on" : "off";
    }
    return "";
}

// "Board colours..................classic": the label, dots, the value at the right edge.
std::string setting_line(Setting setting) {
    std::string line = label(setting);
    const std::string value = value_text(setting);
    // The value's length is taken off first, so every line is 44 wide: "classic" leaves 37
    // columns, 13 for "Board colours" and 24 for dots. A value must stay shorter than 44
    // characters, and a label that does not fit the rest is cut.
    line.resize(LINE_WIDTH - value.size(), '.');
    return line + value;
}

// The next (step 1) or previous (step -1) value, in the run and in what is remembered.
void change(Setting setting, int step) {
    RememberedOptions& kept = remembered_options;
    switch (setting) {
        case Setting::palette: {
            const auto names = palette_names();
            const auto at = std::find(names.begin(), names.end(), options.palette);
            const auto count = static_cast<long>(names.size());
            // Adding count keeps the sum from going negative, as % would keep the sign: with five
            // names, a step back from index 0 gives (0 - 1 + 5) % 5 = 4. A name not in the list
            // goes to the first one, whichever way the step.
            const long index = at == names.end() ? 0 : (at - names.begin() + step + count) % count;
            options.palette = names[static_cast<std::size_t>(index)];
            // The result is used without a null check because the name has just come from
            // palette_names(); each name listed there must have a palette.
            board_palette = *find_board_palette(options.palette);
            kept.palette = options.palette;
            break;
        }
        case Setting::wasd:
            // With two values either direction is a flip, so step is not used. The remembered
            // value takes the run's new one, even if the two differed before.
            options.wasd = kept.wasd = !options.wasd;
            break;
        case Setting::scale: {
            // largest, 1, 2, ... up to what the desktop fits, around.
            const int choices = sys_window_scales() + 1;
            // Where the desktop fits 3 there are 4 choices, 0 being the largest: a step back from
            // 0 gives (0 - 1 + 4) % 4 = 3, and a step on from 3 gives 0.
            options.scale = kept.scale = (options.scale + step + choices) % choices;
            sys_change_screen(options.scale, options.integer_scale);
            break;
        }
        case Setting::integer_scale:
            options.integer_scale = kept.integer_scale = !options.integer_scale;
            sys_change_screen(options.scale, options.integer_scale);
            break;
    }
}

void draw_settings(std::size_t chosen) {
    for (std::size_t i = 0; i < SETTING_COUNT; ++i) {
        sys_set_colors(i == chosen ? COLOR_YELLOW : COLOR_WHITE, COLOR_BLACK);
        const int row = FIRST_ROW + ROW_STEP * static_cast<int>(i);
        // Two columns to the left of the centred line leave room for the marker. Rows not chosen
        // print two spaces there, which wipes the marker of the row chosen before.
        sys_locate(row, center_column(std::string(LINE_WIDTH, ' ')) - 2);
        sys_print(i == chosen ? "\x10 " : "  ", false);
        sys_print(setting_line(SETTINGS[i]), false);
        sys_print(i == chosen ? " \x11" : "  ", true);
    }
}

void draw_status(const std::string& status, uint32_t color) {
    sys_set_colors(color, COLOR_BLACK);
    // Blanked first, or a shorter message would leave the tail of a longer one. The text is cut to
    // the screen's width, since a path in it can be of any length.
    print_centered(STATUS_ROW, std::string(TEXT_COLUMNS, ' '));
    if (!status.empty()) print_centered(STATUS_ROW, status.substr(0, TEXT_COLUMNS));
}

void draw_options_screen(std::size_t chosen) {
    sys_clear_screen();
    sys_set_colors(COLOR_MAGENTA, COLOR_BLACK);
    print_centered(18, "O     P     T     I     O     N     S");
    sys_set_colors(COLOR_BLUE, COLOR_BLACK);
    print_centered(19, std::string(60, '\xC4'));
    // The 4 is the number of settings: they stand on rows 24, 28, 32 and 36, and this rule on 40,
    // where a fifth would land.
    print_centered(FIRST_ROW + ROW_STEP * 4, std::string(60, '\xC4'));
    sys_set_colors(COLOR_CYAN, COLOR_BLACK);
    print_centered(FIRST_ROW + ROW_STEP * 4 + 3, "\x18\x19 choose     \x1B\x1A or ENTER change     ESC back");
    print_centered(FIRST_ROW + ROW_STEP * 4 + 5, "Each change shows at once and is remembered for the next start.");
    print_centered(FIRST_ROW + ROW_STEP * 4 + 8, "D  one player on every device: a code for another device");
    draw_settings(chosen);
}

}  // namespace

void options_screen() {
    std::size_t chosen = 0;
    draw_options_screen(chosen);
    for (;;) {
        const std::string key = next_key();
        if (key == KEY_ESC) return;
        if (upper_case(key) == "D") {
            device_screen();
            draw_options_screen(chosen);
        } else if (key == ARROW_UP || key == ARROW_DOWN) {
            // The index is unsigned, so Up adds 3 instead of taking 1 away: from row 0, (0 + 3) %
            // 4 = 3.
            chosen = (chosen + (key == ARROW_UP ? SETTING_COUNT - 1 : 1)) % SETTING_COUNT;
            draw_settings(chosen);
        } else if (key == ARROW_RIGHT || key == KEY_ENTER || key == KEY_LEFT) {
            if (!offered(SETTINGS[chosen])) continue;
            change(SETTINGS[chosen], key == KEY_LEFT ? -1 : 1);
            draw_settings(chosen);
            // Fetched before the save, so that no other file call comes between a failed save and
            // reading its reason from sys_file_error().
            const std::string path = options_file_path();
            if (save_remembered_options()) {
                draw_status("", COLOR_WHITE);
            } else if (path.empty()) {
                draw_status("Not remembered: no home folder to keep it in.", COLOR_RED);
            } else {
                // A replay writes nothing on purpose, and says nothing of it.
                const std::string why = sys_file_error();
                draw_status(why.empty() ? "" : "Not remembered: " + path + ": " + why, COLOR_RED);
            }
        }
    }
}

/*
 * Places text on the character grid: print_centered takes its column from center_column,
 * wrap_words only cuts text into lines and leaves printing to its caller, and banner_fill repeats
 * one centred line over two blocks of rows. No state is kept between calls.
 */
#include "base/text.h"

#include <cmath>
#include <utility>

#include "platform/platform.h"

// Length 5 gives 51 - 3 = 48 and length 4 gives 49, so both texts end at column 52.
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

std::vector<std::string> wrap_words(std::string_view text, std::size_t width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == ' ') {
            ++at;
            continue;
        }
        std::size_t end = text.find(' ', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view word = text.substr(at, end - at);
        at = end;
        if (!line.empty() && line.size() + 1 + word.size() > width) lines.push_back(std::exchange(line, ""));
        // A word this long has already pushed out any pending line, so the pieces stay in order:
        // with width 10, 25 letters give two full lines and leave 5 to start the next.
        while (word.size() > width) {
            lines.emplace_back(word.substr(0, width));
            word.remove_prefix(width);
        }
        if (!line.empty()) line += ' ';
        line += word;
    }
    // Empty or blank text still yields one empty line.
    if (!line.empty() || lines.empty()) lines.push_back(line);
    return lines;
}

void banner_fill(std::string_view text, int last_top_row, int first_bottom_row, bool random_colors, uint32_t color) {
    // Separate statements fix the order of the draws; inside one expression it would be
    // unspecified.
    auto row_color = [&] {
        if (!random_colors) return color;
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

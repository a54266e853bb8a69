#pragma once
// Text helpers every screen uses: centring, upper-casing and the banner screens.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/colors.h"
#include "platform/platform.h"

// 51 - floor(length / 2 + 0.5): the column that centres a text of 1 to 100 characters.
int center_column(std::string_view text);
void print_centered(int row, std::string_view text, bool line_feed = true);
std::string upper_case(std::string text);
// The text in lines of at most `width` characters, broken at spaces; a word longer than a line is
// broken where the line ends.
std::vector<std::string> wrap_words(std::string_view text, std::size_t width = static_cast<std::size_t>(TEXT_COLUMNS));

// Copies of text on rows 1..last_top_row (with line feed) and first_bottom_row..75 (without);
// random_colors draws R, G, B per row, else every row is in `color`.
void banner_fill(std::string_view text, int last_top_row, int first_bottom_row, bool random_colors,
                 uint32_t color = COLOR_WHITE);

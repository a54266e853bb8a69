#pragma once
// Reading back what the game drew: text cells by character and colour, pixels.
#include <cstdint>
#include <string>

// The characters last printed on a row, columns 1..100; cells never printed read as spaces.
std::string screen_row(int row);
// The text of `length` cells from (row, column).
std::string screen_text(int row, int column, int length);
// Column of the first cell that was printed on the row, 0 when none.
int first_printed_column(int row);
// The glyph drawn at a text cell, decoded from pixels with the font; -1 when no glyph matches
// (blank glyphs decode as a space). fg and bg receive the cell's colours (both the background for a blank).
int decode_cell(const uint32_t* pixels, int stride, int row, int column, uint32_t* fg = nullptr,
                uint32_t* bg = nullptr);

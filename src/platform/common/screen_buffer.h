#pragma once
// The in-memory screen both backends draw into: 800x600 ARGB pixels plus a
// record of the last character printed in every text cell. The SDL backend
// presents it; tests read it back.
#include <cstdint>

#include "platform/platform.h"

struct TextCell {
    uint8_t ch;  // 0 when nothing was printed since the last clear
    uint32_t foreground;
    uint32_t background;
};

// 8x8 code page 437 glyphs, one byte per row, bit 7 leftmost.
extern const uint8_t FONT_CP437[256][8];

// Row-major pixels, index y * SCREEN_WIDTH + x.
const uint32_t* screen_pixels();
uint32_t screen_pixel(int x, int y);
// 1-based row and column.
const TextCell& screen_text_cell(int row, int column);
int screen_cursor_row();
int screen_cursor_column();
uint32_t screen_foreground();
uint32_t screen_background();

// True once after any drawing since the previous call: the SDL backend presents on it.
bool screen_take_dirty();
// TEXT_ROWS x TEXT_COLUMNS flags, row-major: 1 where a pixel of that 8x8 cell changed since
// screen_clear_dirty_cells. The SDL backend rescales only those cells.
const uint8_t* screen_dirty_cells();
void screen_clear_dirty_cells();
// Counts every drawing call; lets tests and the bench see that something was drawn.
uint64_t screen_draw_count();
// From here on the drawing calls leave the pixels and the text record as they are and only count
// (screen_draw_count): for a backend that never shows them, such as the replay check's.
void screen_stop_drawing();
// Back to program start: black pixels, empty text record, white on black, cursor 1,1.
void screen_reset();

/*
 * Draws text, lines and boxes into one in-memory pixel array that a backend reads back. Text moves
 * through the cursor to draw_cell, lines go through put_pixel, and both end in set_pixel, which
 * marks the frame and the 8x8 cell dirty when a colour really changes. The clear writes the array
 * directly and marks every cell. The frame flag and the cell flags are reset by separate calls, so
 * taking one leaves the other standing.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/common/screen_buffer.h"
#include "platform/platform.h"

namespace {

uint32_t pixels[SCREEN_WIDTH * SCREEN_HEIGHT];
TextCell text_cells[TEXT_ROWS][TEXT_COLUMNS];
int cursor_row = 1;
int cursor_column = 1;
uint32_t foreground = 0xFFFFFFFF;
uint32_t background = 0;
bool dirty = false;
uint8_t dirty_cells[TEXT_ROWS][TEXT_COLUMNS];
uint64_t draw_count = 0;
// Off in a program that shows no picture: the calls then only count, since the game never reads pixels back.
bool drawing = true;

// Every drawing call counts, but only a changed pixel makes the frame dirty: printing the same
// clock text again each pass must not cost a present.
void touched() { ++draw_count; }

// The cell of a changed pixel is noted too, so a present can redo just the cells that changed.
void set_pixel(int index, uint32_t color) {
    if (pixels[index] != color) {
        pixels[index] = color;
        dirty = true;
        // Eight pixel rows make one text row. Pixel x 17, y 9 has index 7217: 7217 / 6400 gives
        // row 1, and 7217 % 800 / 8 gives column 2, both 0-based.
        dirty_cells[index / (SCREEN_WIDTH * 8)][index % SCREEN_WIDTH / 8] = 1;
    }
}

void put_pixel(int x, int y, uint32_t color) {
    // Without the x test, a point just past the right edge would land at the left of the next row.
    if (x >= 0 && x < SCREEN_WIDTH && y >= 0 && y < SCREEN_HEIGHT) set_pixel(y * SCREEN_WIDTH + x, color);
}

void draw_cell(int row, int column, uint8_t ch) {
    const uint8_t* glyph = FONT_CP437[ch];
    const int top = (row - 1) * 8 * SCREEN_WIDTH + (column - 1) * 8;
    for (int gy = 0; gy < 8; ++gy) {
        const int line = top + gy * SCREEN_WIDTH;
        // Clear bits are painted in the background colour, so a new character fully replaces the
        // old one.
        for (int gx = 0; gx < 8; ++gx) set_pixel(line + gx, (glyph[gy] & (0x80 >> gx)) ? foreground : background);
    }
    text_cells[row - 1][column - 1] = TextCell{ch, foreground, background};
}

// Printing past column 100 continues on the next row; nothing is drawn off the grid.
void put_char(uint8_t ch) {
    // The wrap waits for the next character: after a full row the cursor rests at column 101, so a
    // line feed then moves down one row, not two.
    if (cursor_column > TEXT_COLUMNS) {
        cursor_column = 1;
        ++cursor_row;
    }
    if (cursor_row >= 1 && cursor_row <= TEXT_ROWS && cursor_column >= 1) draw_cell(cursor_row, cursor_column, ch);
    ++cursor_column;
}

}  // namespace

void sys_clear_screen() {
    cursor_row = 1;
    cursor_column = 1;
    touched();
    if (!drawing) return;
    std::fill(std::begin(pixels), std::end(pixels), 0u);
    std::memset(text_cells, 0, sizeof text_cells);
    // Set without comparing, so clearing a screen that is already black still makes the frame
    // dirty.
    dirty = true;
    std::memset(dirty_cells, 1, sizeof dirty_cells);
}

void sys_set_colors(uint32_t fg, uint32_t bg) {
    foreground = fg;
    background = bg;
}

void sys_set_background(uint32_t bg) { background = bg; }

void sys_locate(int row, int column) {
    cursor_row = row;
    cursor_column = column;
}

void sys_print(std::string_view text, bool line_feed) {
    if (drawing)
        for (char c : text) put_char(static_cast<uint8_t>(c));
    if (line_feed) {
        cursor_column = 1;
        ++cursor_row;
    }
    touched();
}

void sys_print_blanks(int count) {
    if (drawing)
        for (int i = 0; i < count; ++i) put_char(' ');
    touched();
}

void sys_line(int x1, int y1, int x2, int y2, uint32_t color) {
    if (!drawing) {
        touched();
        return;
    }
    // Bresenham's line with dy kept negative, so one error term serves all directions. From 0,0 to
    // 3,1, err starts at 2 and the points are 0,0, 1,0, 2,1 and 3,1. Both tests use the e2 taken
    // before either step, which lets one pass move diagonally.
    int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
    int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        put_pixel(x1, y1, color);
        if (x1 == x2 && y1 == y2) break;
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x1 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y1 += sy;
        }
    }
    touched();
}

void sys_box(int x1, int y1, int x2, int y2, uint32_t color) {
    sys_line(x1, y1, x2, y1, color);
    sys_line(x2, y1, x2, y2, color);
    sys_line(x2, y2, x1, y2, color);
    sys_line(x1, y2, x1, y1, color);
}

void sys_fill_box(int x1, int y1, int x2, int y2, uint32_t color) {
    if (!drawing) {
        touched();
        return;
    }
    // Corners may come in any order. Clamping keeps set_pixel's index in range, and a box wholly
    // off the screen gives an empty loop: x 810 to 820 becomes left 810, right 799.
    int left = std::max(std::min(x1, x2), 0), right = std::min(std::max(x1, x2), SCREEN_WIDTH - 1);
    int top = std::max(std::min(y1, y2), 0), bottom = std::min(std::max(y1, y2), SCREEN_HEIGHT - 1);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) set_pixel(y * SCREEN_WIDTH + x, color);
    touched();
}

const uint32_t* screen_pixels() { return pixels; }

uint32_t screen_pixel(int x, int y) { return pixels[y * SCREEN_WIDTH + x]; }

const TextCell& screen_text_cell(int row, int column) { return text_cells[row - 1][column - 1]; }

int screen_cursor_row() { return cursor_row; }
int screen_cursor_column() { return cursor_column; }
uint32_t screen_foreground() { return foreground; }
uint32_t screen_background() { return background; }

bool screen_take_dirty() {
    bool was = dirty;
    dirty = false;
    return was;
}

const uint8_t* screen_dirty_cells() { return &dirty_cells[0][0]; }

void screen_clear_dirty_cells() { std::memset(dirty_cells, 0, sizeof dirty_cells); }

uint64_t screen_draw_count() { return draw_count; }

void screen_stop_drawing() { drawing = false; }

void screen_reset() {
    sys_clear_screen();
    sys_set_colors(0xFFFFFFFF, 0);
    // The marks go last, since the clear above has just set them. The draw count and the drawing
    // switch are left as they were.
    dirty = false;
    screen_clear_dirty_cells();
}

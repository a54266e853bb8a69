/*
 * Reads text back in two ways: from the character codes held in the screen buffer, and from
 * rendered pixels by matching an 8x8 cell against the font. Columns count from 1 in both.
 */
#include "screen_reader.h"

#include "platform/common/screen_buffer.h"

std::string screen_row(int row) { return screen_text(row, 1, TEXT_COLUMNS); }

// Stops at the right edge, so the result can be shorter than length; cells holding code 0 become
// spaces.
std::string screen_text(int row, int column, int length) {
    std::string text;
    for (int c = column; c < column + length && c <= TEXT_COLUMNS; ++c) {
        uint8_t ch = screen_text_cell(row, c).ch;
        text += ch ? static_cast<char>(ch) : ' ';
    }
    return text;
}

// A stored space counts as printed, since only code 0 is skipped; a result of 0 means the row has
// none.
int first_printed_column(int row) {
    for (int c = 1; c <= TEXT_COLUMNS; ++c)
        if (screen_text_cell(row, c).ch) return c;
    return 0;
}

int decode_cell(const uint32_t* pixels, int stride, int row, int column, uint32_t* fg, uint32_t* bg_out) {
    const uint32_t* top = pixels + (row - 1) * 8 * stride + (column - 1) * 8;
    uint32_t bg = top[0] & 0xFFFFFF;
    uint32_t other = bg;
    uint8_t bits[8];
    // Two colours at most: the one in the top-left corner is taken as background unless a glyph says otherwise.
    for (int y = 0; y < 8; ++y) {
        bits[y] = 0;
        for (int x = 0; x < 8; ++x) {
            uint32_t p = top[y * stride + x] & 0xFFFFFF;
            if (p != bg) {
                if (other != bg && p != other) return -1;
                other = p;
                bits[y] |= static_cast<uint8_t>(0x80 >> x);
            }
        }
    }
    if (fg) *fg = other;
    if (bg_out) *bg_out = bg;
    bool blank = other == bg;
    for (int ch = 0; ch < 256; ++ch) {
        bool same = true, inverse = true;
        for (int y = 0; y < 8; ++y) {
            same &= FONT_CP437[ch][y] == bits[y];
            inverse &= static_cast<uint8_t>(~FONT_CP437[ch][y]) == bits[y];
        }
        // A cell of one colour has no bits set, so it reads as a space even where a solid block
        // was drawn.
        if (blank && ch == ' ') return ' ';
        if (!blank && same) return ch;
        // The corner pixel belonged to the glyph, so the bits came out inverted and the two
        // colours are swapped back.
        if (!blank && inverse) {
            if (fg) *fg = bg;
            if (bg_out) *bg_out = other;
            return ch;
        }
    }
    return blank ? ' ' : -1;
}

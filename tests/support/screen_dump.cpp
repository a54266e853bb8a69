/*
 * Turns a frame of pixels into text, one line for each character row. Every row is decoded cell by
 * cell with decode_cell; the glyphs are written at once, while the colours wait in a per-row array
 * until a second pass groups them into runs.
 */
#include "screen_dump.h"

#include <cstdio>

#include "platform/common/cp437_unicode.h"
#include "platform/platform.h"
#include "screen_reader.h"

namespace {

struct CellLook {
    int ch;
    uint32_t fg, bg;
    // A blank cell with a coloured background still counts as shown, so a solid block of colour
    // appears among the runs.
    bool shown() const { return !(ch == ' ' && bg == 0); }
    bool same_colors(const CellLook& o) const { return fg == o.fg && bg == o.bg; }
};

// Covers code points up to 0xFFFF in one to three bytes: 0x2588 becomes E2 96 88.
void append_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

std::string describe_screen(const uint32_t* pixels) {
    std::string out;
    char buffer[64];
    for (int row = 1; row <= TEXT_ROWS; ++row) {
        CellLook cells[TEXT_COLUMNS];
        std::snprintf(buffer, sizeof buffer, "%02d|", row);
        out += buffer;
        for (int c = 1; c <= TEXT_COLUMNS; ++c) {
            CellLook& cell = cells[c - 1];
            cell.ch = decode_cell(pixels, SCREEN_WIDTH, row, c, &cell.fg, &cell.bg);
            cell.fg &= 0xFFFFFF;
            cell.bg &= 0xFFFFFF;
            if (cell.ch < 0)
                out += '?';
            else
                append_utf8(out, cp437_to_unicode(static_cast<uint8_t>(cell.ch)));
        }
        out += '|';
        for (int c = 0; c < TEXT_COLUMNS;) {
            if (!cells[c].shown()) {
                ++c;
                continue;
            }
            // Only a shown cell moves end, so blanks between matching cells are absorbed but
            // trailing ones are not: matching cells in columns 1, 2 and 5 followed by blanks print
            // as 1-5.
            int end = c;
            for (int next = c + 1; next < TEXT_COLUMNS; ++next) {
                if (!cells[next].shown()) continue;
                if (!cells[next].same_colors(cells[c])) break;
                end = next;
            }
            if (cells[c].bg)
                std::snprintf(buffer, sizeof buffer, " %d-%d:%06X/%06X", c + 1, end + 1, cells[c].fg, cells[c].bg);
            else
                std::snprintf(buffer, sizeof buffer, " %d-%d:%06X", c + 1, end + 1, cells[c].fg);
            out += buffer;
            c = end + 1;
        }
        out += '\n';
    }
    return out;
}

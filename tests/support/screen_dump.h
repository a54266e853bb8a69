#pragma once
// A screen as text, one line a row, so a screenshot of the real window and a
// headless rendering can be compared cell for cell with diff.
#include <cstdint>
#include <string>

// 75 lines "RR|<100 cells>|<colours>". Each cell is its glyph decoded from the pixels with the game's
// font, written as the Unicode character it shows (UTF-8), '?' when no glyph matches. The colours are
// runs "first-last:FOREGROUND[/BACKGROUND]" of cells sharing one pair; blank black cells inside a run
// do not break it, and the background is written only when it is not black.
std::string describe_screen(const uint32_t* pixels);

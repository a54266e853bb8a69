#pragma once
// Code page 437 and Unicode: typed characters become the game's bytes, and
// tools show the game's glyphs as readable text.
#include <cstdint>

// The character a byte's glyph shows (0 as a space, 1..31 and 127 as their picture symbols).
uint32_t cp437_to_unicode(uint8_t byte);
// The byte (128..255) for a character beyond ASCII; 0 when the code page has none.
uint8_t cp437_from_unicode(uint32_t code_point);

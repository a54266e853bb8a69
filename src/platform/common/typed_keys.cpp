#include "platform/common/typed_keys.h"

#include <cstdint>

#include "platform/common/cp437_unicode.h"

namespace {

// Decodes one UTF-8 sequence at text[i], advancing i; malformed bytes decode as 0xFFFD.
uint32_t next_code_point(std::string_view text, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return k < text.size() ? static_cast<uint8_t>(text[k]) : 0; };
    const uint8_t lead = byte(i++);
    if (lead < 0x80) return lead;
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (extra < 0 || lead > 0xF4) return 0xFFFD;
    uint32_t cp = lead & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        if ((byte(i) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (byte(i++) & 0x3F);
    }
    return cp;
}

}  // namespace

std::vector<std::string> typed_keys(std::string_view utf8) {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < utf8.size();) {
        const uint32_t cp = next_code_point(utf8, i);
        // Code page 437 also draws glyphs for 1..31, but as keys those bytes would read as
        // Enter, Esc or Backspace: only the printable range and 128..255 are typed.
        if (cp >= 32 && cp <= 126)
            keys.emplace_back(1, static_cast<char>(cp));
        else if (uint8_t b = cp >= 128 ? cp437_from_unicode(cp) : 0)
            keys.emplace_back(1, static_cast<char>(b));
    }
    return keys;
}

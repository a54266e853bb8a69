#include "platform/sdl_keys.h"

#include "platform/cp437_unicode.h"
#include "platform/key_table.h"

namespace {

// The table is indexed by USB usage, which SDL's scancodes are.
static_assert(SDL_SCANCODE_A == 4 && SDL_SCANCODE_RETURN == 40 && SDL_SCANCODE_UP == 82 && SDL_SCANCODE_RGUI == 231);

// The physical key an SDL key code stands for. Key codes, not scancodes, decide the string, so a
// remapped layout (Caps Lock as Esc) still gives the key it names.
int usage_of_key_code(SDL_Keycode sym) {
    if (sym & SDLK_SCANCODE_MASK) return static_cast<int>(sym & ~SDLK_SCANCODE_MASK);
    switch (sym) {
        case SDLK_RETURN:
            return SDL_SCANCODE_RETURN;
        case SDLK_ESCAPE:
            return SDL_SCANCODE_ESCAPE;
        case SDLK_BACKSPACE:
            return SDL_SCANCODE_BACKSPACE;
        case SDLK_TAB:
            return SDL_SCANCODE_TAB;
        case SDLK_DELETE:
            return SDL_SCANCODE_DELETE;
        default:
            return 0;  // keys that type text
    }
}

std::string key_down_string(const SDL_KeyboardEvent& key) {
    const KeyRow* row = key_row_by_usage(usage_of_key_code(key.keysym.sym));
    // With Num Lock on the keypad types digits, which arrive as text input.
    if (!row || (row->keypad_navigation && (key.keysym.mod & KMOD_NUM))) return "";
    return std::string(row->down_key);
}

// Decodes one UTF-8 sequence at text[i], advancing i; malformed bytes decode as 0xFFFD.
uint32_t next_code_point(const char* text, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<uint8_t>(text[k]); };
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

std::vector<std::string> sdl_event_keys(const SDL_Event& event) {
    std::vector<std::string> keys;
    if (event.type == SDL_KEYDOWN) {
        if (sdl_is_fullscreen_toggle(event.key)) return keys;
        std::string key = key_down_string(event.key);
        if (!key.empty()) keys.push_back(std::move(key));
    } else if (event.type == SDL_TEXTINPUT) {
        const char* text = event.text.text;
        for (std::size_t i = 0; text[i] != '\0';) {
            const uint32_t cp = next_code_point(text, i);
            // Code page 437 also draws glyphs for 1..31, but as keys those bytes would read as
            // Enter, Esc or Backspace: only the printable range and 128..255 are typed.
            if (cp >= 32 && cp <= 126)
                keys.emplace_back(1, static_cast<char>(cp));
            else if (uint8_t b = cp >= 128 ? cp437_from_unicode(cp) : 0)
                keys.emplace_back(1, static_cast<char>(b));
        }
    }
    return keys;
}

bool sdl_is_fullscreen_toggle(const SDL_KeyboardEvent& key) {
    const SDL_Keycode sym = key.keysym.sym;
    return (sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (key.keysym.mod & KMOD_ALT) &&
           !(key.keysym.mod & (KMOD_CTRL | KMOD_SHIFT | KMOD_GUI));
}

int sdl_set1_scan_code(SDL_Scancode sc) {
    const KeyRow* row = key_row_by_usage(sc);
    return row ? row->set1 : 0;
}

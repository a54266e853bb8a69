#include "platform/sdl_keys.h"

#include "platform/cp437_unicode.h"

namespace {

std::string extended(int scan) { return std::string("\xFF") + static_cast<char>(scan); }

// The keypad's second meaning when Num Lock is off, as a PC BIOS reads it.
int keypad_navigation(SDL_Keycode sym) {
    switch (sym) {
        case SDLK_KP_7:
            return 71;
        case SDLK_KP_8:
            return 72;
        case SDLK_KP_9:
            return 73;
        case SDLK_KP_4:
            return 75;
        case SDLK_KP_6:
            return 77;
        case SDLK_KP_1:
            return 79;
        case SDLK_KP_2:
            return 80;
        case SDLK_KP_3:
            return 81;
        case SDLK_KP_0:
            return 82;
        case SDLK_KP_PERIOD:
            return 83;
        default:
            return 0;
    }
}

std::string key_down_string(const SDL_KeyboardEvent& key) {
    const SDL_Keycode sym = key.keysym.sym;
    if (sym >= SDLK_F1 && sym <= SDLK_F10) return extended(59 + static_cast<int>(sym - SDLK_F1));
    switch (sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return "\r";
        case SDLK_ESCAPE:
            return "\x1b";
        case SDLK_BACKSPACE:
            return "\b";
        case SDLK_TAB:
            return "\t";
        case SDLK_F11:
            return extended(133);
        case SDLK_F12:
            return extended(134);
        case SDLK_UP:
            return extended(72);
        case SDLK_LEFT:
            return extended(75);
        case SDLK_RIGHT:
            return extended(77);
        case SDLK_DOWN:
            return extended(80);
        case SDLK_HOME:
            return extended(71);
        case SDLK_END:
            return extended(79);
        case SDLK_PAGEUP:
            return extended(73);
        case SDLK_PAGEDOWN:
            return extended(81);
        case SDLK_INSERT:
            return extended(82);
        case SDLK_DELETE:
            return extended(83);
        default:
            break;
    }
    // With Num Lock on the keypad types digits, which arrive as text input.
    if (!(key.keysym.mod & KMOD_NUM))
        if (int scan = keypad_navigation(sym)) return extended(scan);
    return "";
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
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
        static constexpr uint8_t LETTERS[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                                49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
        return LETTERS[sc - SDL_SCANCODE_A];
    }
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) return 2 + (sc - SDL_SCANCODE_1);
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10) return 59 + (sc - SDL_SCANCODE_F1);
    if (sc >= SDL_SCANCODE_F13 && sc <= SDL_SCANCODE_F23) return 100 + (sc - SDL_SCANCODE_F13);
    switch (sc) {
        case SDL_SCANCODE_ESCAPE:
            return 1;
        case SDL_SCANCODE_MINUS:
            return 12;
        case SDL_SCANCODE_EQUALS:
            return 13;
        case SDL_SCANCODE_BACKSPACE:
            return 14;
        case SDL_SCANCODE_TAB:
            return 15;
        case SDL_SCANCODE_LEFTBRACKET:
            return 26;
        case SDL_SCANCODE_RIGHTBRACKET:
            return 27;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return 28;
        case SDL_SCANCODE_LCTRL:
        case SDL_SCANCODE_RCTRL:
            return 29;
        case SDL_SCANCODE_SEMICOLON:
            return 39;
        case SDL_SCANCODE_APOSTROPHE:
            return 40;
        case SDL_SCANCODE_GRAVE:
            return 41;
        case SDL_SCANCODE_LSHIFT:
            return 42;
        case SDL_SCANCODE_BACKSLASH:
        case SDL_SCANCODE_NONUSHASH:
            return 43;
        case SDL_SCANCODE_COMMA:
            return 51;
        case SDL_SCANCODE_PERIOD:
            return 52;
        case SDL_SCANCODE_SLASH:
        case SDL_SCANCODE_KP_DIVIDE:
            return 53;
        case SDL_SCANCODE_RSHIFT:
            return 54;
        case SDL_SCANCODE_KP_MULTIPLY:
        case SDL_SCANCODE_PRINTSCREEN:
            return 55;
        case SDL_SCANCODE_LALT:
        case SDL_SCANCODE_RALT:
            return 56;
        case SDL_SCANCODE_SPACE:
            return 57;
        case SDL_SCANCODE_CAPSLOCK:
            return 58;
        case SDL_SCANCODE_NUMLOCKCLEAR:
        case SDL_SCANCODE_PAUSE:
            return 69;
        case SDL_SCANCODE_SCROLLLOCK:
            return 70;
        case SDL_SCANCODE_KP_7:
        case SDL_SCANCODE_HOME:
            return 71;
        case SDL_SCANCODE_KP_8:
        case SDL_SCANCODE_UP:
            return 72;
        case SDL_SCANCODE_KP_9:
        case SDL_SCANCODE_PAGEUP:
            return 73;
        case SDL_SCANCODE_KP_MINUS:
            return 74;
        case SDL_SCANCODE_KP_4:
        case SDL_SCANCODE_LEFT:
            return 75;
        case SDL_SCANCODE_KP_5:
            return 76;
        case SDL_SCANCODE_KP_6:
        case SDL_SCANCODE_RIGHT:
            return 77;
        case SDL_SCANCODE_KP_PLUS:
            return 78;
        case SDL_SCANCODE_KP_1:
        case SDL_SCANCODE_END:
            return 79;
        case SDL_SCANCODE_KP_2:
        case SDL_SCANCODE_DOWN:
            return 80;
        case SDL_SCANCODE_KP_3:
        case SDL_SCANCODE_PAGEDOWN:
            return 81;
        case SDL_SCANCODE_KP_0:
        case SDL_SCANCODE_INSERT:
            return 82;
        case SDL_SCANCODE_KP_PERIOD:
        case SDL_SCANCODE_DELETE:
            return 83;
        case SDL_SCANCODE_NONUSBACKSLASH:
            return 86;
        case SDL_SCANCODE_F11:
            return 87;
        case SDL_SCANCODE_F12:
            return 88;
        case SDL_SCANCODE_KP_EQUALS:
            return 89;
        case SDL_SCANCODE_LGUI:
            return 91;
        case SDL_SCANCODE_RGUI:
            return 92;
        case SDL_SCANCODE_APPLICATION:
            return 93;
        case SDL_SCANCODE_INTERNATIONAL2:
            return 112;
        case SDL_SCANCODE_INTERNATIONAL1:
            return 115;
        case SDL_SCANCODE_F24:
            return 118;
        case SDL_SCANCODE_INTERNATIONAL4:
            return 121;
        case SDL_SCANCODE_INTERNATIONAL5:
            return 123;
        case SDL_SCANCODE_INTERNATIONAL3:
            return 125;
        case SDL_SCANCODE_KP_COMMA:
            return 126;
        case SDL_SCANCODE_LANG2:
            return 241;
        case SDL_SCANCODE_LANG1:
            return 242;
        default:
            return 0;
    }
}

#include "platform/sdl/sdl_keys.h"

#include "platform/common/key_table.h"
#include "platform/common/typed_keys.h"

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

}  // namespace

std::vector<std::string> sdl_event_keys(const SDL_Event& event) {
    std::vector<std::string> keys;
    if (event.type == SDL_KEYDOWN) {
        if (sdl_is_fullscreen_toggle(event.key)) return keys;
        std::string key = key_down_string(event.key);
        if (!key.empty()) keys.push_back(std::move(key));
    } else if (event.type == SDL_TEXTINPUT) {
        keys = typed_keys(event.text.text);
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

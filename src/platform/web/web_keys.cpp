#include "platform/web/web_keys.h"

#include "platform/common/key_table.h"
#include "platform/common/typed_keys.h"
#include "platform/web/web_key_codes.h"

namespace {

// A key value of one character is typed text; longer ones name a key ("ArrowUp", "Enter").
bool types_text(const WebKeyDown& e) {
    if (e.key.empty() || e.meta || (e.ctrl && !e.alt)) return false;
    const auto lead = static_cast<unsigned char>(e.key[0]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    return e.key.size() == length;
}

}  // namespace

std::vector<std::string> web_key_down_keys(const WebKeyDown& e) {
    if (web_is_fullscreen_toggle(e)) return {};
    if (types_text(e)) return typed_keys(e.key);
    // The key value, not the physical code, decides, as SDL's key codes do: a remapped layout
    // still gives the key it names, and the keypad with Num Lock off names its navigation keys.
    const KeyRow* row = key_row_by_dom_code(e.key);
    if (!row || row->down_key.empty()) return {};
    return {std::string(row->down_key)};
}

bool web_is_fullscreen_toggle(const WebKeyDown& e) {
    return (e.code == "Enter" || e.code == "NumpadEnter") && e.alt && !e.ctrl && !e.shift && !e.meta;
}

bool web_key_is_the_games(const WebKeyDown& e) {
    if (web_is_fullscreen_toggle(e)) return true;
    if (e.ctrl || e.meta || e.alt) return false;
    if (types_text(e)) return true;
    static constexpr std::string_view OURS[] = {"ArrowUp",   "ArrowDown", "ArrowLeft", "ArrowRight",
                                                "Backspace", "Tab",       "Enter",     "F1",
                                                "Home",      "End",       "PageUp",    "PageDown"};
    for (std::string_view name : OURS)
        if (e.key == name) return true;
    return false;
}

int web_set1_scan_code(std::string_view code) {
    const KeyRow* row = key_row_by_dom_code(code);
    return row ? row->set1 : 0;
}

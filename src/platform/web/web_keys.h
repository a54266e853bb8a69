#pragma once
// Translation of the browser's keyboard events into the game's key strings and PC set-1 scan
// codes, through the key table the SDL backend uses too. Pure functions, tested natively.
#include <string>
#include <string_view>
#include <vector>

struct WebKeyDown {
    std::string_view code;  // KeyboardEvent.code: the physical key
    std::string_view key;   // KeyboardEvent.key: what the layout makes of it
    bool ctrl, alt, shift, meta;
};

// The key strings a key-down (auto-repeats too) adds to the queue: typed characters in code page
// 437 for keys that type text, the table's string for the others, nothing for Alt+Enter.
std::vector<std::string> web_key_down_keys(const WebKeyDown& event);
// Alt+Enter: the window/full screen toggle the game never sees.
bool web_is_fullscreen_toggle(const WebKeyDown& event);
// Keys the page must not act on itself (scrolling, focus moves, the browser's find).
bool web_key_is_the_games(const WebKeyDown& event);
// The set-1 scan code of a physical key, 0 when it has none.
int web_set1_scan_code(std::string_view code);

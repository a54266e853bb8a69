#pragma once
// One table of the physical keys every backend knows: how SDL and the browser name each key,
// the PC set-1 scan code the play loop tests it by, and the key string a key-down queues for
// keys that type no text. The SDL and browser backends both translate through it.
#include <cstdint>
#include <span>
#include <string_view>

struct KeyRow {
    uint16_t usb_usage;         // USB HID keyboard usage; SDL_Scancode has the same numbers
    std::string_view dom_code;  // KeyboardEvent.code; "" where the browser has no name of its own
    uint8_t set1;               // 0 when the key has none; E0-prefixed keys share their twin's code
    std::string_view down_key;  // queued on key-down (auto-repeats too); "" for keys that type text or nothing
    bool keypad_navigation;     // down_key applies only with Num Lock off; with it on the key types a digit
};

std::span<const KeyRow> key_rows();
// nullptr when the table has no such key.
const KeyRow* key_row_by_usage(int usb_usage);
const KeyRow* key_row_by_dom_code(std::string_view dom_code);

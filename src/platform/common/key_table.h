#pragma once
// One table of the physical keys every backend knows, by USB usage: the PC set-1 scan code the
// play loop tests it by, and the key string a key-down queues for keys that type no text. The SDL,
// browser and headless backends all translate through it (the browser's names are in web/).
#include <cstdint>
#include <span>
#include <string_view>

struct KeyRow {
    uint16_t usb_usage;         // USB HID keyboard usage; SDL_Scancode has the same numbers
    uint8_t set1;               // 0 when the key has none; E0-prefixed keys share their twin's code
    std::string_view down_key;  // queued on key-down (auto-repeats too); "" for keys that type text or nothing
    bool keypad_navigation;     // down_key applies only with Num Lock off; with it on the key types a digit
    char us_text;               // what the key types unshifted on a US layout (the headless keyboard's); 0 for none
};

std::span<const KeyRow> key_rows();
// nullptr when the table has no such key.
const KeyRow* key_row_by_usage(int usb_usage);
// The main key with this set-1 code (not a keypad twin): the first in usage order; nullptr for none.
const KeyRow* key_row_by_set1(int set1);

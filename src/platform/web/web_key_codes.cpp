/*
 * Translates the browser's key names into rows of the shared key table by way of USB usage
 * numbers, so the two tables need to agree only on those numbers. A lookup scans the list here for
 * the name, then asks key_row_by_usage for the row. The same list also supplies the names alone,
 * as a span built on first use. Nothing changes after that, and no call has to come before
 * another.
 */
#include "platform/web/web_key_codes.h"

namespace {

// Pairs a name with its keyboard usage number. The views point at string literals, so they stay
// valid for the whole run.
struct CodeRow {
    std::string_view dom_code;
    int usb_usage;
};

// The browser's name of each physical key the key table knows. The non-US # key (usage 50) has no
// name of its own: the browser calls it Backslash.
constexpr CodeRow CODES[] = {
    {"KeyA", 4},
    {"KeyB", 5},
    {"KeyC", 6},
    {"KeyD", 7},
    {"KeyE", 8},
    {"KeyF", 9},
    {"KeyG", 10},
    {"KeyH", 11},
    {"KeyI", 12},
    {"KeyJ", 13},
    {"KeyK", 14},
    {"KeyL", 15},
    {"KeyM", 16},
    {"KeyN", 17},
    {"KeyO", 18},
    {"KeyP", 19},
    {"KeyQ", 20},
    {"KeyR", 21},
    {"KeyS", 22},
    {"KeyT", 23},
    {"KeyU", 24},
    {"KeyV", 25},
    {"KeyW", 26},
    {"KeyX", 27},
    {"KeyY", 28},
    {"KeyZ", 29},
    {"Digit1", 30},
    {"Digit2", 31},
    {"Digit3", 32},
    {"Digit4", 33},
    {"Digit5", 34},
    {"Digit6", 35},
    {"Digit7", 36},
    {"Digit8", 37},
    {"Digit9", 38},
    {"Digit0", 39},
    {"Enter", 40},
    {"Escape", 41},
    {"Backspace", 42},
    {"Tab", 43},
    {"Space", 44},
    {"Minus", 45},
    {"Equal", 46},
    {"BracketLeft", 47},
    {"BracketRight", 48},
    {"Backslash", 49},
    {"Semicolon", 51},
    {"Quote", 52},
    {"Backquote", 53},
    {"Comma", 54},
    {"Period", 55},
    {"Slash", 56},
    {"CapsLock", 57},
    {"F1", 58},
    {"F2", 59},
    {"F3", 60},
    {"F4", 61},
    {"F5", 62},
    {"F6", 63},
    {"F7", 64},
    {"F8", 65},
    {"F9", 66},
    {"F10", 67},
    {"F11", 68},
    {"F12", 69},
    {"PrintScreen", 70},
    {"ScrollLock", 71},
    {"Pause", 72},
    {"Insert", 73},
    {"Home", 74},
    {"PageUp", 75},
    {"Delete", 76},
    {"End", 77},
    {"PageDown", 78},
    {"ArrowRight", 79},
    {"ArrowLeft", 80},
    {"ArrowDown", 81},
    {"ArrowUp", 82},
    {"NumLock", 83},
    {"NumpadDivide", 84},
    {"NumpadMultiply", 85},
    {"NumpadSubtract", 86},
    {"NumpadAdd", 87},
    {"NumpadEnter", 88},
    {"Numpad1", 89},
    {"Numpad2", 90},
    {"Numpad3", 91},
    {"Numpad4", 92},
    {"Numpad5", 93},
    {"Numpad6", 94},
    {"Numpad7", 95},
    {"Numpad8", 96},
    {"Numpad9", 97},
    {"Numpad0", 98},
    {"NumpadDecimal", 99},
    {"IntlBackslash", 100},
    {"ContextMenu", 101},
    {"NumpadEqual", 103},
    {"F13", 104},
    {"F14", 105},
    {"F15", 106},
    {"F16", 107},
    {"F17", 108},
    {"F18", 109},
    {"F19", 110},
    {"F20", 111},
    {"F21", 112},
    {"F22", 113},
    {"F23", 114},
    {"F24", 115},
    {"NumpadComma", 133},
    {"IntlRo", 135},
    {"KanaMode", 136},
    {"IntlYen", 137},
    {"Convert", 138},
    {"NonConvert", 139},
    {"Lang1", 144},
    {"Lang2", 145},
    {"ControlLeft", 224},
    {"ShiftLeft", 225},
    {"AltLeft", 226},
    {"MetaLeft", 227},
    {"ControlRight", 228},
    {"ShiftRight", 229},
    {"AltRight", 230},
    {"MetaRight", 231},
};

}  // namespace

// The match is exact, case included: "ArrowUp" gives usage 82 and that usage's row, "arrowup"
// gives nullptr. web_keys.cpp also passes KeyboardEvent.key values, which works where both
// vocabularies share a word, such as "Enter" or "Home". The backend subtracts key_rows().data()
// from the result to get an index, so it must point into that table, never at a copy.
const KeyRow* key_row_by_dom_code(std::string_view dom_code) {
    // No row has an empty name, so this only spares the scan.
    if (dom_code.empty()) return nullptr;
    for (const CodeRow& row : CODES)
        if (row.dom_code == dom_code) return key_row_by_usage(row.usb_usage);
    return nullptr;
}

// The span views a static array, so callers may keep it.
std::span<const std::string_view> web_dom_codes() {
    // Filled once, by a lambda called on the spot. The length comes from CODES, so a new row there
    // appears here by itself.
    static const auto names = [] {
        std::array<std::string_view, std::size(CODES)> all{};
        for (std::size_t i = 0; i < std::size(CODES); ++i) all[i] = CODES[i].dom_code;
        return all;
    }();
    return names;
}

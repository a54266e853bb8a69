// The browser backend's key translation against the SDL backend's: the same physical key gives the
// same set-1 code and the same key strings in both.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/common/key_table.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/web/web_key_codes.h"
#include "platform/web/web_keys.h"

namespace {

using Keys = std::vector<std::string>;

// Flags run ctrl, alt, shift, so a shifted key has to spell out the two before it. The last field
// stays false in every event built here.
WebKeyDown key_down(const char* code, const char* key, bool ctrl = false, bool alt = false, bool shift = false) {
    return WebKeyDown{code, key, ctrl, alt, shift, false};
}

// What the browser reports as KeyboardEvent.key for a key that types nothing, on a US layout.
std::string browser_key_value(std::string_view code) {
    // The key value drops the keypad distinction that the code keeps. The other codes the loop
    // passes in are expected to report their own name, as F1 does.
    if (code == "NumpadEnter") return "Enter";
    return std::string(code);
}

TEST(WebKeys, EveryKeyReadsAsItsSdlTwin) {
    // SDL's own layout-independent key codes, as a desktop without a keymap of its own reports them.
    ASSERT_EQ(SDL_setenv("SDL_VIDEODRIVER", "dummy", 1), 0);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    for (const std::string_view code : web_dom_codes()) {
        // Dereferenced unchecked, so each code listed by web_dom_codes() must have a row in the
        // key table.
        const KeyRow& row = *key_row_by_dom_code(code);
        // SDL numbers its scancodes by USB HID keyboard usage, so the table's value casts straight
        // across: A is 4 in both.
        const auto scancode = static_cast<SDL_Scancode>(row.usb_usage);
        EXPECT_EQ(web_set1_scan_code(code), sdl_set1_scan_code(scancode)) << code;
        // The scan codes are compared before this skip, so these keys are still half checked. A
        // keypad key's string depends on Num Lock, which the code alone can't tell; the Numpad8
        // cases below cover both states.
        if (row.down_key.empty() || row.keypad_navigation) continue;
        SDL_Event sdl{};
        sdl.type = SDL_KEYDOWN;
        sdl.key.keysym.scancode = scancode;
        sdl.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
        const std::string key = browser_key_value(code);
        // The view need not end in a null, hence the string copy; it lives until the whole
        // comparison is done.
        EXPECT_EQ(web_key_down_keys(key_down(std::string(code).c_str(), key.c_str())), sdl_event_keys(sdl)) << code;
    }
    // The EXPECTs in the loop don't leave the test, so a mismatch still reaches this and balances
    // the init.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    EXPECT_EQ(web_set1_scan_code("NoSuchKey"), 0);
}

TEST(WebKeys, KeyDownsBecomeTheGamesKeyStrings) {
    const struct {
        const char* what;
        WebKeyDown event;
        // An empty list means the event gives the game nothing. The arrow case expects one
        // two-byte string, 0xFF and then Up's set-1 code 0x48.
        Keys keys;
    } cases[] = {
        {"a letter", key_down("KeyA", "a"), {"a"}},
        {"a capital", key_down("KeyA", "A", false, false, true), {"A"}},
        {"Space", key_down("Space", " "), {" "}},
        {"a letter beyond ASCII, in code page 437", key_down("Quote", "\xC3\xA9"), {"\x82"}},
        {"a character the code page lacks", key_down("KeyE", "\xE2\x82\xAC"), {}},
        {"AltGr typing a character", key_down("Digit2", "@", true, true), {"@"}},
        {"Ctrl with a letter", key_down("KeyA", "a", true), {}},
        {"keypad with Num Lock on types a digit", key_down("Numpad8", "8"), {"8"}},
        {"keypad with Num Lock off moves", key_down("Numpad8", "ArrowUp"), {"\xFF\x48"}},
        {"keypad Enter", key_down("NumpadEnter", "Enter"), {"\r"}},
        {"a layout that makes Caps Lock Esc", key_down("CapsLock", "Escape"), {"\x1b"}},
        {"Alt+Enter toggles full screen only", key_down("Enter", "Enter", false, true), {}},
        {"Ctrl+Alt+Enter is Enter", key_down("Enter", "Enter", true, true), {"\r"}},
        {"a modifier alone", key_down("ShiftLeft", "Shift"), {}},
        {"a dead key", key_down("BracketLeft", "Dead"), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(web_key_down_keys(c.event), c.keys) << c.what;
}

TEST(WebKeys, ThePageLeavesTheGamesKeysAloneAndTheBrowsersToIt) {
    for (const WebKeyDown& ours :
         {key_down("ArrowUp", "ArrowUp"), key_down("ArrowLeft", "ArrowLeft"), key_down("Space", " "),
          key_down("F1", "F1"), key_down("Backspace", "Backspace"), key_down("Tab", "Tab"), key_down("Slash", "/"),
          key_down("Enter", "Enter", false, true)})
        EXPECT_TRUE(web_key_is_the_games(ours)) << ours.code;
    // Escape belongs here even though an Escape key value translates to \x1b above. Tab changes
    // sides once Alt is held.
    for (const WebKeyDown& browsers : {key_down("F5", "F5"), key_down("KeyR", "r", true), key_down("F12", "F12"),
                                       key_down("Tab", "Tab", false, true), key_down("Escape", "Escape")})
        EXPECT_FALSE(web_key_is_the_games(browsers)) << browsers.code;
    EXPECT_TRUE(web_is_fullscreen_toggle(key_down("NumpadEnter", "Enter", false, true)));
    // Shift is the only modifier added to Alt+Enter here, and it is enough to stop the toggle.
    EXPECT_FALSE(web_is_fullscreen_toggle(key_down("Enter", "Enter", false, true, true)));
}

}  // namespace

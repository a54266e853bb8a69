// The SDL backend's own key translation, fed synthetic SDL events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sdl/sdl_keys.h"

namespace {

// Builds a key press with just the fields set here, the rest starting at zero. The key symbol and
// the physical scan code are given separately because the translations under test use one or the
// other.
SDL_Event key_down(SDL_Keycode sym, SDL_Scancode scan, Uint16 mod = KMOD_NONE, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = scan;
    e.key.keysym.mod = mod;
    return e;
}

SDL_Event text_input(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // Cuts the text at the size of the event's buffer, so a sample that is too long would lose its
    // tail without an error.
    SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
    return e;
}

// The leading \xFF tells a special key from a typed character: code 72 alone is the letter H, but
// after \xFF it is Up. Codes above 127, such as 133 for F11, still fit in the one byte.
std::string ext(int scan) { return std::string("\xFF") + static_cast<char>(scan); }

using Keys = std::vector<std::string>;

// An empty keys list means that the event must queue nothing.
struct Case {
    const char* what;
    SDL_Event event;
    Keys keys;
};

// Characters come from text events and the other keys from key-down events. A letter's key-down
// therefore yields nothing, or each typed letter would be queued twice; the keypad digits follow
// the same rule while Num Lock is on. Alt+Enter yields nothing either, even when repeated, so
// switching the screen is not also read as Enter.
TEST(SdlKeys, EventsBecomeTheGamesKeyStrings) {
    // Text is decoded from UTF-8 and each character becomes one byte of code page 437: C3 A9, an e
    // with acute accent, becomes 82. In the malformed sample C3 lacks its second byte and is
    // dropped, x is kept, and the stray 80 is dropped. The euro sample is split into two literals
    // because the b after \xAC is a hex digit and would be read as part of the escape.
    const Case cases[] = {
        {"Enter", key_down(SDLK_RETURN, SDL_SCANCODE_RETURN), {"\r"}},
        {"keypad Enter", key_down(SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER), {"\r"}},
        {"Esc", key_down(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE), {"\x1b"}},
        {"Backspace", key_down(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE), {"\b"}},
        {"Tab", key_down(SDLK_TAB, SDL_SCANCODE_TAB), {"\t"}},
        {"F1", key_down(SDLK_F1, SDL_SCANCODE_F1), {ext(59)}},
        {"F10", key_down(SDLK_F10, SDL_SCANCODE_F10), {ext(68)}},
        {"F11", key_down(SDLK_F11, SDL_SCANCODE_F11), {ext(133)}},
        {"F12", key_down(SDLK_F12, SDL_SCANCODE_F12), {ext(134)}},
        {"Up", key_down(SDLK_UP, SDL_SCANCODE_UP), {ext(72)}},
        {"Left", key_down(SDLK_LEFT, SDL_SCANCODE_LEFT), {ext(75)}},
        {"Right", key_down(SDLK_RIGHT, SDL_SCANCODE_RIGHT), {ext(77)}},
        {"Down", key_down(SDLK_DOWN, SDL_SCANCODE_DOWN), {ext(80)}},
        {"Home", key_down(SDLK_HOME, SDL_SCANCODE_HOME), {ext(71)}},
        {"End", key_down(SDLK_END, SDL_SCANCODE_END), {ext(79)}},
        {"PgUp", key_down(SDLK_PAGEUP, SDL_SCANCODE_PAGEUP), {ext(73)}},
        {"PgDn", key_down(SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN), {ext(81)}},
        {"Ins", key_down(SDLK_INSERT, SDL_SCANCODE_INSERT), {ext(82)}},
        {"Del", key_down(SDLK_DELETE, SDL_SCANCODE_DELETE), {ext(83)}},
        {"auto-repeat queues again", key_down(SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_NONE, true), {ext(75)}},
        {"keypad 8 without Num Lock is Up", key_down(SDLK_KP_8, SDL_SCANCODE_KP_8), {ext(72)}},
        {"keypad . without Num Lock is Del", key_down(SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD), {ext(83)}},
        // With Num Lock the digit comes as text input instead.
        {"keypad 8 with Num Lock", key_down(SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NUM), {}},
        {"letter key down queues nothing", key_down(SDLK_h, SDL_SCANCODE_H), {}},
        {"Shift alone", key_down(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT), {}},
        {"Alt+Enter toggles the screen", key_down(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT), {}},
        {"Alt+Enter repeat", key_down(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_RALT, true), {}},
        {"Ctrl+Enter is Enter", key_down(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LCTRL), {"\r"}},
        {"text h", text_input("h"), {"h"}},
        {"text keeps case", text_input("H"), {"H"}},
        {"text space and tilde", text_input(" ~"), {" ", "~"}},
        {"text beyond ASCII", text_input("\xC3\xA9\xC3\x9C\xE2\x96\x91\xC2\xA0"), {"\x82", "\x9A", "\xB0", "\xFF"}},
        {"greek beta reads as sharp s", text_input("\xCE\xB2"), {"\xE1"}},
        {"characters the code page lacks are dropped",
         text_input("a\xE2\x82\xAC"
                    "b\xF0\x9F\x98\x80"),
         {"a", "b"}},
        {"DEL and smiley glyph code points are not typed", text_input("\x7F\xE2\x98\xBA"), {}},
        {"malformed UTF-8 is dropped", text_input("\xC3x\x80"), {"x"}},
    };
    for (const Case& c : cases) EXPECT_EQ(sdl_event_keys(c.event), c.keys) << c.what;
}

// Either Alt key works with either Enter key, but adding Ctrl turns the press into something else.
// The check takes the key part of the event, not the whole event.
TEST(SdlKeys, OnlyAltEnterTogglesTheScreen) {
    EXPECT_TRUE(sdl_is_fullscreen_toggle(key_down(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT).key));
    EXPECT_TRUE(sdl_is_fullscreen_toggle(key_down(SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_RALT).key));
    EXPECT_FALSE(sdl_is_fullscreen_toggle(key_down(SDLK_RETURN, SDL_SCANCODE_RETURN).key));
    EXPECT_FALSE(sdl_is_fullscreen_toggle(key_down(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT | KMOD_LCTRL).key));
    EXPECT_FALSE(sdl_is_fullscreen_toggle(key_down(SDLK_e, SDL_SCANCODE_E, KMOD_LALT).key));
}

// These codes follow the place of a key on the keyboard and not the character it types. They are
// not unique: Up and keypad 8 both give 72, and both Enter keys give 28. They also differ from the
// codes in the key strings for F11, which is 87 here and 133 there. A result of 0 means that the
// key has no code.
TEST(SdlKeys, PhysicalKeysMapToSetOneScanCodes) {
    const struct {
        SDL_Scancode scan;
        int set1;
    } cases[] = {
        {SDL_SCANCODE_ESCAPE, 1},
        {SDL_SCANCODE_1, 2},
        {SDL_SCANCODE_0, 11},
        {SDL_SCANCODE_Q, 16},
        {SDL_SCANCODE_P, 25},
        {SDL_SCANCODE_RETURN, 28},
        {SDL_SCANCODE_A, 30},
        {SDL_SCANCODE_L, 38},
        {SDL_SCANCODE_Z, 44},
        {SDL_SCANCODE_M, 50},
        {SDL_SCANCODE_SPACE, 57},
        {SDL_SCANCODE_F1, 59},
        {SDL_SCANCODE_F10, 68},
        {SDL_SCANCODE_F11, 87},
        {SDL_SCANCODE_F12, 88},
        {SDL_SCANCODE_UP, 72},
        {SDL_SCANCODE_LEFT, 75},
        {SDL_SCANCODE_RIGHT, 77},
        {SDL_SCANCODE_DOWN, 80},
        {SDL_SCANCODE_KP_8, 72},
        {SDL_SCANCODE_KP_2, 80},
        {SDL_SCANCODE_KP_ENTER, 28},
        {SDL_SCANCODE_RCTRL, 29},
        {SDL_SCANCODE_HOME, 71},
        {SDL_SCANCODE_DELETE, 83},
        {SDL_SCANCODE_F13, 100},
        {SDL_SCANCODE_F24, 118},
        {SDL_SCANCODE_LGUI, 91},
        // Media keys carry an E0 prefix over letter codes; they must not read as those letters.
        {SDL_SCANCODE_AUDIONEXT, 0},
        {SDL_SCANCODE_MUTE, 0},
        {SDL_SCANCODE_UNKNOWN, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(sdl_set1_scan_code(c.scan), c.set1) << SDL_GetScancodeName(c.scan);
}

TEST(SdlKeys, EveryLetterAndDigitHasItsOwnCode) {
    bool seen[256] = {};
    // SDL numbers A to Z and then 1 to 9 and 0 without a gap, so this range covers exactly 36 keys
    // and ends at 0, not at 9.
    for (int sc = SDL_SCANCODE_A; sc <= SDL_SCANCODE_0; ++sc) {
        const int set1 = sdl_set1_scan_code(static_cast<SDL_Scancode>(sc));
        // Stops the test at once, because 0 means no code and a negative value could not index
        // seen.
        ASSERT_GT(set1, 0) << sc;
        // Two keys with the same code could not be told apart by code that looks only at scan
        // codes.
        EXPECT_FALSE(seen[set1]) << "code " << set1 << " given twice";
        seen[set1] = true;
    }
}

}  // namespace

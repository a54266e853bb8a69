// The window/full screen switch fed key sequences as X delivers them.
#include <gtest/gtest.h>

#include <vector>

#include "platform/sdl/sdl_toggle_key.h"

namespace {

// Starts from a zeroed event, so whatever is not set here is the same in each one. The state
// follows from the type: SDL_KEYDOWN gives SDL_PRESSED, any other type gives SDL_RELEASED.
SDL_KeyboardEvent key(Uint32 type, SDL_Keycode sym, SDL_Scancode scan, Uint16 mod, bool repeat = false) {
    SDL_KeyboardEvent e{};
    e.type = type;
    e.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.repeat = repeat ? 1 : 0;
    e.keysym.sym = sym;
    e.keysym.scancode = scan;
    e.keysym.mod = mod;
    return e;
}

const SDL_KeyboardEvent ALT_DOWN = key(SDL_KEYDOWN, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT);
const SDL_KeyboardEvent ALT_UP = key(SDL_KEYUP, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_NONE);
const SDL_KeyboardEvent ALT_ENTER = key(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
const SDL_KeyboardEvent ALT_ENTER_REPEAT = key(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, true);
const SDL_KeyboardEvent ENTER = key(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE);
// A repeat without Alt in its modifiers is what arrives when Alt is let go while Enter stays down.
// The event alone cannot tell whether that Enter belongs to the switch; only what came before it
// can.
const SDL_KeyboardEvent ENTER_REPEAT = key(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE, true);
const SDL_KeyboardEvent ENTER_UP = key(SDL_KEYUP, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE);
const SDL_KeyboardEvent KP_ENTER_REPEAT = key(SDL_KEYDOWN, SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_NONE, true);
const SDL_KeyboardEvent KP_ENTER_UP = key(SDL_KEYUP, SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_NONE);

constexpr ToggleUse N = ToggleUse::NONE, T = ToggleUse::TOGGLE, S = ToggleUse::SWALLOW;

// The same ENTER_REPEAT is swallowed after ALT_ENTER but passed on after a plain ENTER, so
// sdl_toggle_use remembers earlier events. That memory carries over from case to case, which is
// why each sequence must end with its Enter released.
TEST(SdlToggleKey, TheSwitchKeepsItsEnterUntilEnterIsReleased) {
    const struct {
        const char* what;
        std::vector<SDL_KeyboardEvent> events;
        std::vector<ToggleUse> uses;
    } cases[] = {
        {"Alt+Enter, repeats while Alt is held",
         {ALT_DOWN, ALT_ENTER, ALT_ENTER_REPEAT, ENTER_UP, ALT_UP},
         {N, T, S, N, N}},
        {"Alt let go first: Enter's auto-repeats are still the switch's",
         {ALT_DOWN, ALT_ENTER, ALT_UP, ENTER_REPEAT, ENTER_REPEAT, ENTER_UP},
         {N, T, N, S, S, N}},
        {"after Enter's release a plain Enter is Enter again", {ENTER, ENTER_REPEAT, ENTER_UP}, {N, N, N}},
        {"Alt held, Enter twice: two switches",
         {ALT_DOWN, ALT_ENTER, ENTER_UP, ALT_ENTER, ENTER_UP, ALT_UP},
         {N, T, N, T, N, N}},
        {"another Enter key repeating is not the switch's",
         {ALT_DOWN, ALT_ENTER, ALT_UP, KP_ENTER_REPEAT, KP_ENTER_UP, ENTER_UP},
         {N, T, N, N, N, N}},
    };
    for (const auto& c : cases) {
        std::vector<ToggleUse> uses;
        // The events must go in one at a time and in order. In the second case ALT_ENTER gives T,
        // ALT_UP gives N, and the two repeats then give S because Enter is still down.
        for (const SDL_KeyboardEvent& e : c.events) uses.push_back(sdl_toggle_use(e));
        EXPECT_EQ(uses, c.uses) << c.what;
    }
}

}  // namespace

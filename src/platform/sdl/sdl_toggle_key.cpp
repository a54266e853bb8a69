/*
 * Sorts key events into ToggleUse answers; its only state is the scancode that began a toggle,
 * cleared when that same key comes up.
 */
#include "platform/sdl/sdl_toggle_key.h"

#include "platform/sdl/sdl_keys.h"

namespace {

SDL_Scancode toggle_key = SDL_SCANCODE_UNKNOWN;  // the Enter of an Alt+Enter still held

}  // namespace

ToggleUse sdl_toggle_use(const SDL_KeyboardEvent& key) {
    const SDL_Scancode scancode = key.keysym.scancode;
    if (key.type == SDL_KEYUP) {
        if (scancode == toggle_key) toggle_key = SDL_SCANCODE_UNKNOWN;
        return ToggleUse::NONE;
    }
    if (sdl_is_fullscreen_toggle(key)) {
        toggle_key = scancode;
        // Holding the combination switches once, since its repeats are swallowed.
        return key.repeat ? ToggleUse::SWALLOW : ToggleUse::TOGGLE;
    }
    return key.repeat && scancode == toggle_key ? ToggleUse::SWALLOW : ToggleUse::NONE;
}

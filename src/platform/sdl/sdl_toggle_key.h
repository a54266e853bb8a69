#pragma once
// Alt+Enter, the window/full screen switch, as the keyboard delivers it: the key that began the
// switch stays the switch's until it is released, so letting go of Alt first does not turn that
// Enter's auto-repeats into Enters for the game.
#include <SDL.h>

enum class ToggleUse {
    NONE,     // not the switch's: the game may see it
    TOGGLE,   // switch now
    SWALLOW,  // the switch's key held down: nothing happens
};

// Called with every key down and key up, in order.
ToggleUse sdl_toggle_use(const SDL_KeyboardEvent& key);

#pragma once
// Translation of SDL keyboard events into the game's key strings and PC
// set-1 scan codes. Pure functions, so they are tested without a display.
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

// The key strings one event adds to the queue, in order: key downs (auto-repeats too) for the keys
// without text, text input for the printable ones. Alt+Enter and everything else queue nothing.
std::vector<std::string> sdl_event_keys(const SDL_Event& event);
// Alt+Enter, with or without auto-repeat: the window/full screen toggle the game never sees.
bool sdl_is_fullscreen_toggle(const SDL_KeyboardEvent& key);
// The set-1 scan code of a physical key; keys with an E0 prefix share the code of their twin
// (grey arrows and keypad arrows both read 72 for up). 0 when the key has none.
int sdl_set1_scan_code(SDL_Scancode scancode);

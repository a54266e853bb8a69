#pragma once
// Game controllers through SDL's game controller API, read as the keyboard: the D-pad and the left
// stick as the arrow keys, A or Start as Enter, B or Back as Esc, Start also as P (pause in play).
// Controllers may come and go at any time; with none nothing changes.
#include <SDL.h>

// Starts SDL's game controller support; false (and no controllers) when it cannot.
bool gamepad_open();
// Takes a controller event: keys into the queue, held keys updated. False for other events.
bool gamepad_handle_event(const SDL_Event& event);
// True while a controller holds the key with this set-1 scan code down.
bool gamepad_key_held(int scan_code);

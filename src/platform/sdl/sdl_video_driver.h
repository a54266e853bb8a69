#pragma once
// SDL's video and event subsystems over a driver that shows a screen: never the offscreen or
// dummy drivers, which would run the game where no one sees it, unless SDL_VIDEODRIVER names them.
#include <string>

// True when initialised; otherwise `why` says, in a few words per driver, what was missing.
bool sdl_init_video(std::string& why);

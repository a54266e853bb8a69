#pragma once
// The window and the presenting of the shared framebuffer: scaled with its 4:3 aspect kept into
// the window surface, only the cells that changed, at most once per display frame and only when a
// pixel changed. Times are monotonic seconds.
#include <SDL.h>

#include "platform/platform.h"

// Creates the window (a multiple of 800x600, or desktop full screen); nullptr after printing why not.
SDL_Window* present_open(const ScreenRequest& request);
// Presents the framebuffer if it changed and a display frame has passed since the last present.
// A game that is not `waiting` may be halfway through drawing a frame (the trail painted, the
// player not yet): its changes are shown only once they have waited a whole frame.
void present_if_due(double now, bool waiting);
// When the next present falls due: `now` or later, infinite when nothing waits to be shown.
double present_next_due(double now);
void present_toggle_fullscreen();
// The options screen's choice: a window (not full screen) takes the new multiple, and the picture
// is laid out with or without whole multiples only.
void present_change(int scale, bool whole_multiples);
// Resizes, exposures and minimising.
void present_window_event(const SDL_WindowEvent& event);

#pragma once
// The window and the presenting of the shared framebuffer: a streaming
// texture scaled with its 4:3 aspect kept, at most once per display frame,
// and only when a pixel changed. Times are monotonic seconds.
#include <SDL.h>

// Creates the window (800x600, or desktop full screen) and its renderer; nullptr after printing why not.
SDL_Window* present_open(bool windowed);
// Presents the framebuffer if it changed and a display frame has passed since the last present.
// A game that is not `waiting` may be halfway through drawing a frame (the trail painted, the
// player not yet): its changes are shown only once they have waited a whole frame.
void present_if_due(double now, bool waiting);
// When the next present falls due: `now` or later, infinite when nothing waits to be shown.
double present_next_due(double now);
void present_toggle_fullscreen();
// Resizes, exposures and minimising.
void present_window_event(const SDL_WindowEvent& event);

#pragma once
// The window's size on the desktop it opens on, in real pixels.
#include <SDL.h>

// The multiple of 800x600 for the window: --scale, or what the primary display's usable area fits.
int window_multiple(int requested);
// On a high-DPI desktop a window's size is given in points: resizes it to a whole multiple of
// 800x600 real pixels (`requested` as for window_multiple), so cells stay crisp.
void size_window_in_pixels(SDL_Window* window, int requested);

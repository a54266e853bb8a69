/*
 * Chooses the window's multiple of 800x600 and turns it into the points SDL expects.
 * window_multiple needs no window and assumes one pixel per point; size_window_in_pixels then
 * corrects the size from the density measured on the real window.
 */
#include "platform/sdl/sdl_window_size.h"

#include <cmath>
#include <cstdio>

#include "platform/platform.h"
#include "platform/sdl/window_scale.h"

namespace {

// Real pixels per point of the window (1 but on high-DPI desktops).
double pixel_density(SDL_Window* window) {
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GetWindowSizeInPixels(window, &pw, &ph);
    return (w > 0 && pw > 0) ? static_cast<double>(pw) / w : 1.0;
}

int multiple_at_density(int requested, double density) {
    SDL_Rect usable{0, 0, 0, 0};
    // Zeros tell window_multiple_for that the desktop's size is unknown.
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{0, 0, 0, 0};
    const int multiple =
        window_multiple_for(requested, static_cast<int>(usable.w * density), static_cast<int>(usable.h * density));
    // One window can bring both public functions through here, so the message is printed once per
    // run.
    static bool said = false;
    if (requested > multiple && !said) {
        said = true;
        std::fprintf(stderr, "kelvaran: --scale %d does not fit the desktop (%dx%d); the window is %d times 800x600\n",
                     requested, static_cast<int>(usable.w * density), static_cast<int>(usable.h * density), multiple);
    }
    return multiple;
}

}  // namespace

int window_multiple(int requested) { return multiple_at_density(requested, 1.0); }

void size_window_in_pixels(SDL_Window* window, int requested) {
    const double density = pixel_density(window);
    if (std::fabs(density - 1.0) < 1e-6) return;
    const int multiple = multiple_at_density(requested, density);
    // Multiple 3 at density 2 asks for 1200x900 points, which cover 2400x1800 real pixels.
    SDL_SetWindowSize(window, static_cast<int>(std::lround(SCREEN_WIDTH * multiple / density)),
                      static_cast<int>(std::lround(SCREEN_HEIGHT * multiple / density)));
}

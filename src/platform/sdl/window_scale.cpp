#include "platform/sdl/window_scale.h"

#include <algorithm>

#include "platform/platform.h"

int window_multiple_for(int requested, int usable_width, int usable_height) {
    // A desktop of unknown size takes the multiple asked for at its word.
    if (requested >= 1 && (usable_width <= 0 || usable_height <= 0)) return std::min(requested, WINDOW_SCALE_MAX);
    int multiple = 1;
    while (multiple < WINDOW_SCALE_MAX && SCREEN_WIDTH * (multiple + 1) + WINDOW_FRAME_ROOM_WIDTH <= usable_width &&
           SCREEN_HEIGHT * (multiple + 1) + WINDOW_FRAME_ROOM_HEIGHT <= usable_height)
        ++multiple;
    // A window larger than the desktop would open with its title bar out of reach.
    return requested >= 1 ? std::min(requested, multiple) : multiple;
}

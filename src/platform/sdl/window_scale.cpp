#include "platform/sdl/window_scale.h"

#include <algorithm>

#include "platform/platform.h"

int window_multiple_for(int requested, int usable_width, int usable_height) {
    if (requested >= 1) return std::min(requested, WINDOW_SCALE_MAX);
    int multiple = 1;
    while (multiple < WINDOW_SCALE_MAX && SCREEN_WIDTH * (multiple + 1) + WINDOW_FRAME_ROOM_WIDTH <= usable_width &&
           SCREEN_HEIGHT * (multiple + 1) + WINDOW_FRAME_ROOM_HEIGHT <= usable_height)
        ++multiple;
    return multiple;
}

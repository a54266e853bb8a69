#include "platform/sdl/sdl_video_driver.h"

#include <SDL.h>

#include <cstdlib>
#include <string_view>

namespace {

bool draws_nowhere(std::string_view driver) { return driver == "offscreen" || driver == "dummy" || driver == "evdev"; }

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Why a driver is not even tried, or "" to try it.
std::string reason_to_skip(std::string_view driver) {
    const std::string wayland = variable("WAYLAND_DISPLAY");
    // Without a runtime folder the Wayland library cannot find a compositor, and says so on stderr itself.
    if (driver == "wayland" && variable("XDG_RUNTIME_DIR").empty() && (wayland.empty() || wayland[0] != '/'))
        return "no Wayland compositor (XDG_RUNTIME_DIR is not set)";
    return "";
}

std::string reason_it_failed(std::string_view driver) {
    if (driver == "x11") {
        const std::string display = variable("DISPLAY");
        return display.empty() ? "DISPLAY is not set" : "no X server answers at DISPLAY=" + display;
    }
    if (driver == "wayland") return "no Wayland compositor answers";
    return SDL_GetError();
}

}  // namespace

bool sdl_init_video(std::string& why) {
    if (!variable("SDL_VIDEODRIVER").empty()) {
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) return true;
        why = SDL_GetError();
        return false;
    }
    if (SDL_Init(SDL_INIT_EVENTS) != 0) {
        why = SDL_GetError();
        return false;
    }
    why.clear();
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const std::string driver = SDL_GetVideoDriver(i);
        if (draws_nowhere(driver)) continue;
        std::string reason = reason_to_skip(driver);
        if (reason.empty()) {
            // Over the environment too: SDL_VIDEODRIVER set but empty would otherwise win, and SDL
            // would fall back on a driver that shows nothing.
            SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver.c_str(), SDL_HINT_OVERRIDE);
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
            reason = reason_it_failed(driver);
        }
        why += (why.empty() ? "" : "; ") + reason;
    }
    if (why.empty()) why = "no video driver";
    return false;
}

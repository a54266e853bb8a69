/*
 * Feeds a virtual SDL controller from text commands read out of a FIFO. Each poll moves the
 * waiting bytes into a buffer that outlives the call, then runs whole lines from its front until
 * one has to wait. The open joystick handle decides what a line can do: without it, only attaching
 * has an effect.
 */
#include "platform/sdl/sdl_virtual_pad.h"

#if KELVARAN_TEST_HOOKS

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

namespace {

int fifo = -2;  // -2: not opened yet, -1: no FIFO
// Bytes read but not yet run: a line still missing its newline, and commands held over for a later
// poll.
std::string pending;
SDL_Joystick* joystick = nullptr;

int button_of(const std::string& name) {
    if (name == "a") return SDL_CONTROLLER_BUTTON_A;
    if (name == "b") return SDL_CONTROLLER_BUTTON_B;
    if (name == "back") return SDL_CONTROLLER_BUTTON_BACK;
    if (name == "start") return SDL_CONTROLLER_BUTTON_START;
    if (name == "up") return SDL_CONTROLLER_BUTTON_DPAD_UP;
    if (name == "down") return SDL_CONTROLLER_BUTTON_DPAD_DOWN;
    if (name == "left") return SDL_CONTROLLER_BUTTON_DPAD_LEFT;
    if (name == "right") return SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
    return -1;
}

void attach() {
    if (joystick) return;
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Kelvaran virtual pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    joystick = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    if (!joystick) std::fprintf(stderr, "kelvaran: no virtual pad: %s\n", SDL_GetError());
}

// SDL detaches by device index, not by handle, so the loop looks for the virtual device after the
// handle is closed.
void detach() {
    if (!joystick) return;
    SDL_JoystickClose(joystick);
    joystick = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickIsVirtual(i)) SDL_JoystickDetachVirtual(i);
}

void run(const std::string& line) {
    std::istringstream words(line);
    std::string command, name;
    int value = 0;
    // Missing words leave name empty and value 0, so "button a" alone releases the button.
    words >> command >> name >> value;
    if (command == "attach") attach();
    if (command == "detach") detach();
    if (!joystick) return;
    if (command == "button" && button_of(name) >= 0)
        SDL_JoystickSetVirtualButton(joystick, button_of(name), value ? SDL_PRESSED : SDL_RELEASED);
    if (command == "axis" && (name == "x" || name == "y"))
        SDL_JoystickSetVirtualAxis(joystick, name == "x" ? SDL_CONTROLLER_AXIS_LEFTX : SDL_CONTROLLER_AXIS_LEFTY,
                                   static_cast<Sint16>(value));
}

}  // namespace

void virtual_pad_poll() {
    if (fifo == -2) {
        const char* path = std::getenv("KELVARAN_VIRTUAL_PAD");
        // Opened once: a failure stores -1 and is not retried. O_NONBLOCK lets the open succeed
        // before any writer exists and keeps the reads from stalling the event loop.
        fifo = path && *path ? open(path, O_RDONLY | O_NONBLOCK) : -1;
    }
    if (fifo < 0) return;
    char buffer[256];
    ssize_t n;
    while ((n = read(fifo, buffer, sizeof buffer)) > 0) pending.append(buffer, static_cast<std::size_t>(n));
    // SDL sees a controller's state only at the next event pump: a command that changes again what
    // this poll changed (a tap's release) waits for the next poll, or its press would never be
    // seen; and after a plug, commands wait until the game has opened the controller.
    std::set<std::string> changed;
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
        if (joystick && !SDL_GameControllerFromInstanceID(SDL_JoystickInstanceID(joystick))) return;
        const std::string line = pending.substr(0, end);
        std::istringstream words(line);
        std::string command, name;
        words >> command >> name;
        const bool plug = command == "attach" || command == "detach";
        // With "button a 1", "button b 1", "button a 0" waiting, the first two run now; the third
        // finds "button a" in the set and stays in the buffer.
        if (!changed.insert(plug ? "plug" : command + " " + name).second) return;
        run(line);
        // Erased only once run, so a deferred line stays first and the order written is kept.
        pending.erase(0, end + 1);
        if (plug) return;
    }
}

#endif

/*
 * Turns controller events into queued key strings and remembers what is held, so that a pad can
 * answer for the keyboard. gamepad_open starts SDL's support, after which device events add and
 * remove entries in the shared pad list. Button and stick events find their pad by instance id,
 * update its held state and queue a key when something newly goes down. gamepad_key_held reads
 * that same state across the pads, so events must be handled for its answers to stay current.
 */
#include "platform/sdl/sdl_gamepad.h"

#include <string>
#include <vector>

#include "platform/common/key_queue.h"

namespace {

constexpr int SC_ESCAPE = 1, SC_P = 25;
constexpr int SC_UP = 72, SC_LEFT = 75, SC_RIGHT = 77, SC_DOWN = 80;
// A stick reads as held past the first mark and as let go only back inside the second, so a thumb
// resting near the edge does not flicker between the two.
constexpr int STICK_PRESS = 16000;
// From rest, 12000 does not press; after 17000 it still holds, and 9000 lets go.
constexpr int STICK_RELEASE = 10000;

// DIRECTIONS is the array size and also stands for "no direction". DIRECTION_SCAN must keep the
// same order.
enum Direction { UP, LEFT, RIGHT, DOWN, DIRECTIONS };
constexpr int DIRECTION_SCAN[DIRECTIONS] = {SC_UP, SC_LEFT, SC_RIGHT, SC_DOWN};

// D-pad and stick are kept apart so that letting go of one does not release a direction the other
// still holds.
struct Pad {
    SDL_JoystickID id;
    SDL_GameController* controller;
    bool dpad[DIRECTIONS];
    bool stick[DIRECTIONS];
    bool buttons[SDL_CONTROLLER_BUTTON_MAX];
    uint64_t start_key;  // the number of the Enter that Start queued
};

// Adding or removing a pad can move the entries, so a pointer from pad_of is good only until then.
std::vector<Pad> pads;

Pad* pad_of(SDL_JoystickID id) {
    for (Pad& p : pads)
        if (p.id == id) return &p;
    return nullptr;
}

bool direction_held(Direction d) {
    for (const Pad& p : pads)
        if (p.dpad[d] || p.stick[d]) return true;
    return false;
}

// A direction that goes down on any pad reads as the arrow key's press.
void set_direction(bool (&side)[DIRECTIONS], Direction d, bool down) {
    // Read before the write, to compare the direction over all pads: with left held on the D-pad,
    // pushing the stick left queues no second arrow.
    const bool before = direction_held(d);
    side[d] = down;
    if (!before && direction_held(d)) {
        key_queue_count_press();
        // An arrow is the byte 0xFF followed by its scan code, so up is 0xFF, 72.
        key_queue_push(std::string("\xFF") + static_cast<char>(DIRECTION_SCAN[d]));
    }
}

// One axis feeds two opposite directions. At -20000 the negative side sees 20000 and is held,
// while the positive side sees -20000 and is let go.
void set_stick(Pad& pad, Direction negative, Direction positive, int value) {
    const auto update = [&](Direction d, int toward) {
        const bool held = pad.stick[d] ? toward > STICK_RELEASE : toward > STICK_PRESS;
        if (held != pad.stick[d]) set_direction(pad.stick, d, held);
    };
    update(negative, -value);
    update(positive, value);
}

Direction dpad_direction(int button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return UP;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return LEFT;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return RIGHT;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return DOWN;
        default:
            return DIRECTIONS;
    }
}

// D-pad buttons leave early because set_direction counts and queues their presses itself. The
// others act only on going from up to down.
void button(Pad& pad, int which, bool down) {
    if (which < 0 || which >= SDL_CONTROLLER_BUTTON_MAX) return;
    if (const Direction d = dpad_direction(which); d != DIRECTIONS) {
        if (pad.dpad[d] != down) set_direction(pad.dpad, d, down);
        pad.buttons[which] = down;
        return;
    }
    const bool was = pad.buttons[which];
    pad.buttons[which] = down;
    if (!down || was) return;
    // Any button resumes a pause, as any key does.
    key_queue_count_press();
    switch (which) {
        case SDL_CONTROLLER_BUTTON_START:
            // Read before the push, so that it numbers this Enter. If it is 5, Start reads as P
            // while key_queue_taken is at most 5 and stops doing so at 6.
            pad.start_key = key_queue_pushed();
            key_queue_push("\r");
            break;
        case SDL_CONTROLLER_BUTTON_A:
            key_queue_push("\r");
            break;
        case SDL_CONTROLLER_BUTTON_B:
        case SDL_CONTROLLER_BUTTON_BACK:
            key_queue_push("\x1b");
            break;
        // Other buttons count as a press but queue no key.
        default:
            break;
    }
}

bool button_held(int which) {
    for (const Pad& p : pads)
        if (p.buttons[which]) return true;
    return false;
}

// Start held reads as P, which pauses play; but a Start whose Enter a menu has read was that
// menu's Enter, and the game it starts must not open paused while the button comes back up.
bool start_held_as_p() {
    for (const Pad& p : pads)
        if (p.buttons[SDL_CONTROLLER_BUTTON_START] && key_queue_taken() <= p.start_key) return true;
    return false;
}

// The device index serves only to open the controller; afterwards it is known by its instance id.
// Opening one that is already listed adds a reference in SDL, which the close gives back while the
// listed pad keeps its own.
void add(int device_index) {
    SDL_GameController* c = SDL_GameControllerOpen(device_index);
    if (!c) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
    if (pad_of(id)) {
        SDL_GameControllerClose(c);
        return;
    }
    pads.push_back(Pad{id, c, {}, {}, {}, 0});
}

// The held state goes with the entry, so a pad unplugged with a button down leaves nothing held.
// The return matters, as erase invalidates the iterator.
void remove(SDL_JoystickID id) {
    for (auto it = pads.begin(); it != pads.end(); ++it)
        if (it->id == id) {
            SDL_GameControllerClose(it->controller);
            pads.erase(it);
            return;
        }
}

}  // namespace

bool gamepad_open() { return SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0; }

// True means the event was a controller's, even if its pad is unknown or no key came of it.
bool gamepad_handle_event(const SDL_Event& e) {
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED:
            add(e.cdevice.which);
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            // Here `which` is an instance id, whereas for an added device it is a device index.
            remove(e.cdevice.which);
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (Pad* p = pad_of(e.cbutton.which)) button(*p, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
            return true;
        case SDL_CONTROLLERAXISMOTION:
            if (Pad* p = pad_of(e.caxis.which)) {
                if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) set_stick(*p, LEFT, RIGHT, e.caxis.value);
                // SDL's vertical axis grows downwards, so negative is up.
                if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) set_stick(*p, UP, DOWN, e.caxis.value);
            }
            return true;
        default:
            return false;
    }
}

// Only the arrows, Esc and P are answered; Enter from A or Start exists only as a queued key.
bool gamepad_key_held(int scan_code) {
    if (pads.empty()) return false;
    for (int d = 0; d < DIRECTIONS; ++d)
        if (DIRECTION_SCAN[d] == scan_code) return direction_held(static_cast<Direction>(d));
    switch (scan_code) {
        case SC_ESCAPE:
            return button_held(SDL_CONTROLLER_BUTTON_B) || button_held(SDL_CONTROLLER_BUTTON_BACK);
        case SC_P:
            return start_held_as_p();
        default:
            return false;
    }
}

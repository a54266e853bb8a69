// The player's backend: the shared framebuffer presented through an SDL2
// window, SDL's key events turned into the game's key queue, and a clock.
#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/common/key_queue.h"
#include "platform/common/pause_request.h"
#include "platform/common/screen_buffer.h"
#include "platform/common/window_icon.h"
#include "platform/host/exit_signals.h"
#include "platform/host/monotonic_clock.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_gamepad.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/sdl_present.h"
#include "platform/sdl/sdl_screenshot.h"
#include "platform/sdl/sdl_toggle_key.h"
#include "platform/sdl/sdl_trace.h"
#include "platform/sdl/sdl_video_driver.h"
#include "platform/sdl/sdl_virtual_pad.h"
#include "platform/sdl/sdl_window_size.h"

namespace {

// A key wait never sleeps longer than this, so nothing can stall it for good.
constexpr int WAIT_CAP_MS = 100;

SDL_Window* window = nullptr;
bool input_arrived = false;  // a key or controller event since sys_idle_until began
bool last_down_repeated = false;
// Set-1 code -> the SDL scancodes that read as it, for sys_key_held.
std::vector<SDL_Scancode> scancodes_of[256];

void handle_event(const SDL_Event& e) {
    if (gamepad_handle_event(e)) {
        input_arrived = true;
        return;
    }
    switch (e.type) {
        case SDL_QUIT:
            // The close button: saves happen between polls, so none is cut short. No
            // SDL_Quit: the X server tidies up after the process, and talking to a server that is
            // itself shutting down can hang.
            std::exit(0);
        case SDL_KEYDOWN:
            input_arrived = true;
            if (ToggleUse use = sdl_toggle_use(e.key); use != ToggleUse::NONE) {
                if (use == ToggleUse::TOGGLE) present_toggle_fullscreen();
                return;
            }
            // F12 is the screenshot on every screen, never a key of the game's.
            if (e.key.keysym.sym == SDLK_F12) {
                if (!e.key.repeat) screenshot_save();
                return;
            }
            if (!e.key.repeat) key_queue_count_press();
            last_down_repeated = e.key.repeat != 0;
            for (std::string& key : sdl_event_keys(e))
                last_down_repeated ? key_queue_push_repeat(std::move(key)) : key_queue_push(std::move(key));
            return;
        case SDL_KEYUP:
            input_arrived = true;
            sdl_toggle_use(e.key);
            return;
        case SDL_TEXTINPUT:
            input_arrived = true;
            // The text of a key comes after its key-down, a repeat's text after the repeat.
            for (std::string& key : sdl_event_keys(e))
                last_down_repeated ? key_queue_push_repeat(std::move(key)) : key_queue_push(std::move(key));
            return;
        case SDL_WINDOWEVENT:
            // Keys held while another window has the keyboard would otherwise stay down for good.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) SDL_ResetKeyboard();
            // Minimised, a running level pauses as for P; shown again, an untaken pause is dropped.
            if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                pause_request_raise();
                input_arrived = true;
            }
            if (e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN)
                pause_request_drop();
            present_window_event(e.window);
            return;
        default:
            return;
    }
}

void pump_events() {
    virtual_pad_poll();
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle_event(e);
}

void sleep_until(double when) {
    timespec ts{static_cast<time_t>(when), static_cast<long>((when - std::floor(when)) * 1e9)};
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
}

// Presents if due, then sleeps until an event arrives or `deadline` (monotonic seconds) passes.
// Returns at once when an event is handled.
void wait_events_until(double deadline) {
    if (!window) return;
    virtual_pad_poll();
    present_if_due(monotonic_seconds(), true);
    // Controllers are looked for once the first screen is up and the game waits: starting them
    // takes milliseconds the first frame need not wait for. Without them the keyboard still plays.
    static bool pads_started = false;
    if (!pads_started) {
        pads_started = true;
        gamepad_open();
    }
    double now = monotonic_seconds();
    const double frame_due = present_next_due(now);
    const double until = std::min(deadline, frame_due);
    // Whole milliseconds rounded down, and the rest slept exactly when a frame falls due then, so
    // a frame is not shown up to a millisecond late.
    const int ms = static_cast<int>(std::clamp((until - now) * 1000.0, 0.0, static_cast<double>(WAIT_CAP_MS)));
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, ms)) {
        handle_event(e);
        pump_events();
    } else if (frame_due <= deadline && frame_due - monotonic_seconds() < 0.002) {
        sleep_until(frame_due);
    }
    present_if_due(monotonic_seconds(), true);
}

// The quick service every polling call gives: new events in, the frame out if it changed.
void service() {
    if (!window) return;
    pump_events();
    present_if_due(monotonic_seconds(), false);
}

}  // namespace

bool backend_open_screen(const ScreenRequest& request) {
    const double began = monotonic_seconds();
    // One 800x600 frame a present needs no GPU: SDL's own renderer over the plain X framebuffer
    // starts in a few milliseconds and presents cheaper than OpenGL does without a GPU, where
    // starting OpenGL alone takes some 100 ms. SDL_RENDER_DRIVER in the environment still wins.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // The game is one window; a fullscreen game should not minimise when another window is clicked.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // SDL would turn SIGTERM into an SDL_QUIT event, seen only while events are pumped, and
    // pumping waits on the display server: a frozen server would keep the game from ending.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    exit_signals_install();
    std::string why;
    if (!sdl_init_video(why)) {
        std::fprintf(stderr, "kelvaran: cannot open a screen: %s\n", why.c_str());
        return false;
    }
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc)
        if (int set1 = sdl_set1_scan_code(static_cast<SDL_Scancode>(sc)))
            scancodes_of[set1].push_back(static_cast<SDL_Scancode>(sc));
    const double initialised = monotonic_seconds();
    window = present_open(request);
    trace_event("init", began, initialised);
    trace_event("open", initialised, monotonic_seconds());
    return window != nullptr;
}

void backend_set_window_icon() {
    if (!window) return;
    SDL_Surface* icon =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(window_icon_pixels()), WINDOW_ICON_SIZE,
                                           WINDOW_ICON_SIZE, 32, WINDOW_ICON_SIZE * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!icon) return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

void backend_hide_pointer() {
    if (window) SDL_ShowCursor(SDL_DISABLE);
}

// The desktop's keyboard types into the game as it is.
void backend_text_entry(bool, std::string_view) {}

// Other games write the same file system this one reads: nothing to refresh.
void backend_refresh_files() {}

int backend_window_scales() { return window ? window_multiple(0) : 0; }

void backend_change_screen(int scale, bool integer_scale) {
    if (window) present_change(scale, integer_scale);
}

std::string backend_read_key() {
    service();
    // The game waits for a key: sleep until something happens instead of spinning.
    if (key_queue_game_is_waiting()) wait_events_until(monotonic_seconds() + WAIT_CAP_MS / 1000.0);
    return key_queue_take();
}

bool backend_key_held(int scan_code) {
    service();
    if (scan_code < 0 || scan_code > 255) return false;
    if (gamepad_key_held(scan_code)) return true;
    const Uint8* state = SDL_GetKeyboardState(nullptr);
    for (SDL_Scancode sc : scancodes_of[scan_code])
        if (state[sc]) return true;
    return false;
}

void backend_wait_any_key() {
    service();
    const uint64_t before = key_queue_presses();
    while (window && key_queue_presses() == before && !exit_signal_pending())
        wait_events_until(monotonic_seconds() + WAIT_CAP_MS / 1000.0);
}

void backend_idle_until(double clock_time) {
    if (!window) return;
    // The pass is complete: what it drew may be shown at once.
    pump_events();
    present_if_due(monotonic_seconds(), true);
    const double deadline = clock_time - clock_base();
    input_arrived = false;
    // Sleep in whole milliseconds up to just short of the deadline, then wait out the rest
    // precisely, so movement steps keep their 100 ms to well under a millisecond.
    while (!input_arrived && !exit_signal_pending()) {
        const double now = monotonic_seconds();
        if (now >= deadline) break;
        if (deadline - now > 0.0015) {
            wait_events_until(deadline - 0.0015);
            continue;
        }
        present_if_due(now, true);
        sleep_until(std::min(deadline, present_next_due(now)));
        pump_events();
    }
    if (!input_arrived) trace_event("wake", deadline, monotonic_seconds());
    service();
}

double backend_clock() {
    // The time is taken before any present, which may take milliseconds: the play loop times its
    // steps from this value.
    const double now = clock_base() + monotonic_seconds();
    service();
    return now;
}

std::string backend_replay_wait(double clock_time) {
    if (!window) return "";
    const double deadline = clock_time - clock_base();
    std::string key;
    for (;;) {
        pump_events();
        // Keys pressed during a replay never reach the game: they steer the replay.
        key = key_queue_take();
        if (!key.empty() || monotonic_seconds() >= deadline) break;
        wait_events_until(deadline);
    }
    present_if_due(monotonic_seconds(), false);
    return key;
}

std::string backend_replay_poll() {
    if (!window) return "";
    pump_events();
    return key_queue_take();
}

bool backend_network_wait() {
    if (!window) return false;
    virtual_pad_poll();
    SDL_PumpEvents();
    present_if_due(monotonic_seconds(), true);
    // Esc (or a controller's B or Back) is taken out of the queue, so it reaches nothing after; the
    // close button's event stays for the game, which ends once the request has stopped.
    bool stop = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0;
    SDL_FilterEvents(
        [](void* user, SDL_Event* e) {
            const bool key = (e->type == SDL_KEYDOWN || e->type == SDL_KEYUP) && e->key.keysym.sym == SDLK_ESCAPE;
            const bool button =
                e->type == SDL_CONTROLLERBUTTONDOWN &&
                (e->cbutton.button == SDL_CONTROLLER_BUTTON_B || e->cbutton.button == SDL_CONTROLLER_BUTTON_BACK);
            if (!key && !button) return 1;
            if (e->type != SDL_KEYUP) *static_cast<bool*>(user) = true;
            return 0;
        },
        &stop);
    return stop;
}

void backend_replay_status(const std::string& line) {
    if (window) present_set_overlay(line);
}

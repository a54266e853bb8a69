#pragma once
// Control of the headless backend, for tests: a virtual clock, scripted key
// presses and held keys, and a driver that is asked what to do whenever the
// game would block. Time only moves when the game blocks or idles, so a
// five-minute countdown runs in milliseconds.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/platform.h"

inline constexpr double HEADLESS_START_TIME = 1000.0;

// What the game is blocked on when the driver is called.
enum class HeadlessWait {
    key,      // repeated empty reads of the key queue
    any_key,  // sys_wait_any_key
    idle,     // sys_idle_until (the play loop between passes)
};

// Thrown out of the game when it blocks with nothing scripted left, or spins without ever blocking.
struct HeadlessScriptEnd : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Fresh screen, key queue, held keys, script and driver; clock at HEADLESS_START_TIME; random seeded, tape off.
void headless_reset(uint64_t seed = 1);
double headless_now();
// Queues a key string at virtual time `at` (now when earlier); a press ends sys_wait_any_key, a repeat does not.
void headless_press(std::string key, double at);
void headless_repeat(std::string key, double at);
// One press per character, all at time `at`.
void headless_type(std::string_view text, double at);
// Key with this set-1 scan code down from `from` until `to` (never released when `to` is negative).
// Going down also queues the key's string when it has one, as a real keyboard does.
void headless_hold(int scan_code, double from, double to);
// Down or up right now, with the same queueing as headless_hold.
void headless_set_held(int scan_code, bool down);
// Called each time the game blocks, before pending events are looked at; it may script more.
void headless_set_driver(std::function<void(HeadlessWait)> driver);
// Called at each clock reading, and in a replay at each answer it paces: where a replay shows the same frames.
void headless_set_frame_watch(std::function<void()> watch);
// Called while a request to the server is awaited; true stops the wait, as Esc does.
void headless_set_network_wait(std::function<bool()> wait);
// Scripted events not yet delivered.
std::size_t headless_pending_events();
// Keys waiting in the queue.
std::size_t headless_queued_keys();
bool headless_screen_open();
// What start_up asked sys_open_screen for, with the scale and integer scaling sys_change_screen set since.
const ScreenRequest& headless_screen_request();
// What sys_window_scales answers: 6 unless set; 0 stands for the page, which sizes no window.
void headless_set_window_scales(int largest);
bool headless_pointer_hidden();
// The name shown when name entry last began, and whether it is still going on.
std::string headless_text_entry_shown();
bool headless_text_entry_active();
// The line the game last offered to share (the clipboard's text), "" since the reset.
const std::string& headless_shared_text();
bool headless_icon_set();
// The status line a watched replay shows last (never drawn into the framebuffer).
const std::string& headless_replay_status();

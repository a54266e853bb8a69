/*
 * Runs the game on a virtual clock with no window. Scripted events wait in a sorted list and reach
 * the key queue and the held-key table once the clock gets to them. The game's key and clock reads
 * go through poll, which delivers what is due without moving time; calls that must wait go on to
 * block, which asks the driver and then jumps to the next event or the deadline. A replay's waits
 * move the clock themselves, without the driver. All state is shared at file level, so
 * headless_reset has to run before each independent script.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/backend.h"
#include "platform/common/key_queue.h"
#include "platform/common/key_table.h"
#include "platform/common/pause_request.h"
#include "platform/common/random_tape.h"
#include "platform/common/screen_buffer.h"
#include "platform/headless/headless.h"
#include "platform/journal/journal.h"
#include "platform/platform.h"

namespace {

enum class EventKind { press, repeat, down, up };

struct Event {
    double at;
    // Breaks ties in time, so the characters of one headless_type call, all at the same moment,
    // arrive in text order.
    uint64_t order;
    EventKind kind;
    std::string key;
    int scan;
};

// Spinning this many polls without the clock moving means the game never yields: a hang.
constexpr uint64_t SPIN_LIMIT = 50'000'000;

double now = HEADLESS_START_TIME;
std::vector<Event> events;  // kept sorted by (at, order)
uint64_t next_order = 0;
bool held[256] = {};
// Returns to zero only when the clock really advances or on a reset.
uint64_t polls_since_move = 0;
std::function<void(HeadlessWait)> driver;
std::function<void()> frame_watch;
bool screen_open = false, pointer_hidden = false, icon_set = false;
std::function<bool()> network_wait;
bool text_entry_active = false;
std::string text_entry_shown;
int window_scales = 6;
ScreenRequest screen_request;
std::string replay_status;

// The string a real keyboard with a US layout queues for a key going down.
std::string key_string_for_scan(int scan) {
    const KeyRow* row = key_row_by_set1(scan);
    if (!row) return "";
    return row->us_text ? std::string(1, row->us_text) : std::string(row->down_key);
}

void add_event(double at, EventKind kind, std::string key, int scan) {
    // A time already past is raised to now: an event asked for at 990 when the clock reads 1000 is
    // stored at 1000 and delivered by the next poll.
    Event e{std::max(at, now), next_order++, kind, std::move(key), scan};
    auto pos = std::upper_bound(events.begin(), events.end(), e, [](const Event& a, const Event& b) {
        return a.at < b.at || (a.at == b.at && a.order < b.order);
    });
    events.insert(pos, std::move(e));
}

void key_down(int scan) {
    if (scan < 0 || scan > 255) return;
    held[scan] = true;
    std::string key = key_string_for_scan(scan);
    if (!key.empty()) key_queue_push(key);
    // Counted even when the key queues no string, so such a key still ends backend_wait_any_key.
    key_queue_count_press();
}

void deliver_due() {
    std::size_t n = 0;
    while (n < events.size() && events[n].at <= now) {
        // The reference points into the vector, which is trimmed only after the loop, so nothing
        // called from here may add events.
        Event& e = events[n++];
        switch (e.kind) {
            case EventKind::press:
                key_queue_push(e.key);
                key_queue_count_press();
                break;
            case EventKind::repeat:
                key_queue_push(e.key);
                break;
            case EventKind::down:
                key_down(e.scan);
                break;
            case EventKind::up:
                if (e.scan >= 0 && e.scan <= 255) held[e.scan] = false;
                break;
        }
    }
    events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(n));
}

void poll() {
    if (++polls_since_move > SPIN_LIMIT) throw HeadlessScriptEnd("the game spins without ever waiting");
    deliver_due();
}

void move_clock_to(double t) {
    // The clock never runs backwards; an earlier t just delivers what is due.
    if (t > now) {
        now = t;
        polls_since_move = 0;
    }
    deliver_due();
}

// The game cannot go on until something happens: ask the driver, then jump to the next event.
void block(HeadlessWait why, double deadline = std::numeric_limits<double>::infinity()) {
    // The driver runs before the next event is looked up, so what it scripts now can end this very
    // wait.
    if (driver) driver(why);
    double next = events.empty() ? std::numeric_limits<double>::infinity() : events.front().at;
    // A pause the driver asked for ends the idle, as a real backend's does.
    if (why == HeadlessWait::idle && pause_request_pending()) next = now;
    // The nearer one wins: at 1000, with an event at 1000.5 and a deadline of 1000.2, the clock
    // stops at 1000.2 and the event stays in the list.
    double target = std::min(next, deadline);
    // Infinity means neither an event nor a deadline is left, so no wait could ever end.
    if (std::isinf(target)) throw HeadlessScriptEnd("script exhausted while the game waits for a key");
    // Idling always moves time forward a little, as a real clock would.
    if (target <= now) target = std::nextafter(now, std::numeric_limits<double>::infinity());
    move_clock_to(target);
}

}  // namespace

void headless_reset(uint64_t seed) {
    // Comes before the seeding below, because the journal has a say in sys_seed_random. next_order
    // is not reset: only the relative order of events matters.
    journal_reset();
    now = HEADLESS_START_TIME;
    events.clear();
    key_queue_clear();
    std::fill(std::begin(held), std::end(held), false);
    polls_since_move = 0;
    driver = nullptr;
    network_wait = nullptr;
    frame_watch = nullptr;
    screen_open = pointer_hidden = icon_set = text_entry_active = false;
    text_entry_shown.clear();
    screen_request = ScreenRequest{};
    replay_status.clear();
    window_scales = 6;
    pause_request_drop();
    random_stop_tape();
    sys_seed_random(seed);
    screen_reset();
}

double headless_now() { return now; }

void headless_press(std::string key, double at) { add_event(at, EventKind::press, std::move(key), 0); }

void headless_repeat(std::string key, double at) { add_event(at, EventKind::repeat, std::move(key), 0); }

void headless_type(std::string_view text, double at) {
    for (char c : text) headless_press(std::string(1, c), at);
}

void headless_hold(int scan_code, double from, double to) {
    add_event(from, EventKind::down, "", scan_code);
    // A release earlier than the press is moved up to it. From 5 to 3 gives both at 5, and the
    // release, added second, still comes second.
    if (to >= 0) add_event(std::max(to, from), EventKind::up, "", scan_code);
}

void headless_set_held(int scan_code, bool down) {
    if (scan_code < 0 || scan_code > 255) return;
    // A key already down is left alone, so holding it again queues no second string and counts no
    // second press.
    if (down && !held[scan_code])
        key_down(scan_code);
    else if (!down)
        held[scan_code] = false;
}

void headless_set_driver(std::function<void(HeadlessWait)> d) { driver = std::move(d); }

void headless_set_network_wait(std::function<bool()> wait) { network_wait = std::move(wait); }

void headless_set_frame_watch(std::function<void()> watch) { frame_watch = std::move(watch); }

std::size_t headless_pending_events() { return events.size(); }
std::size_t headless_queued_keys() { return key_queue_size(); }
bool headless_screen_open() { return screen_open; }
const ScreenRequest& headless_screen_request() { return screen_request; }
bool headless_pointer_hidden() { return pointer_hidden; }
std::string headless_text_entry_shown() { return text_entry_shown; }
bool headless_text_entry_active() { return text_entry_active; }
bool headless_icon_set() { return icon_set; }

bool backend_open_screen(const ScreenRequest& request) {
    screen_open = true;
    screen_request = request;
    return true;
}

void headless_set_window_scales(int largest) { window_scales = largest; }

void backend_set_window_icon() { icon_set = true; }

int backend_window_scales() { return window_scales; }

void backend_change_screen(int scale, bool integer_scale) {
    screen_request.scale = scale;
    screen_request.integer_scale = integer_scale;
}

void backend_hide_pointer() { pointer_hidden = true; }

void backend_refresh_files() {}

void backend_text_entry(bool active, std::string_view shown) {
    text_entry_active = active;
    // The name is kept when entry ends, so it can still be read afterwards.
    if (active) text_entry_shown = shown;
}

std::string backend_read_key() {
    poll();
    // The virtual clock moves here only once the queue judges the game to be waiting; a single
    // event is waited for, and if it brings no string, as a release does not, the game has to read
    // again.
    if (key_queue_game_is_waiting()) block(HeadlessWait::key);
    return key_queue_take();
}

bool backend_key_held(int scan_code) {
    poll();
    return scan_code >= 0 && scan_code <= 255 && held[scan_code];
}

void backend_wait_any_key() {
    poll();
    // Read after poll, so presses already due do not end the wait. Repeats and releases leave the
    // count alone, and the loop blocks again.
    uint64_t before = key_queue_presses();
    while (key_queue_presses() == before) block(HeadlessWait::any_key);
}

void backend_idle_until(double clock_time) {
    // Blocks even when clock_time has passed: the clock then moves by the smallest step a double
    // allows, which also restarts the spin count.
    poll();
    block(HeadlessWait::idle, clock_time);
}

double backend_clock() {
    poll();
    // A replay reads this clock only to pace itself: its frames are watched where it waits.
    if (frame_watch && !journal_playing_back()) frame_watch();
    return now;
}

std::string backend_replay_wait(double clock_time) {
    // Called before the events are looked at, so a key the watch scripts can stop this same wait.
    if (frame_watch) frame_watch();
    // A key scripted before the time stops the wait there, as a real key would.
    while (!events.empty() && events.front().at <= clock_time) {
        // Goes one event at a time, so the clock stays at the moment of the key that ended the
        // wait. Events that queue nothing are passed over.
        move_clock_to(events.front().at);
        if (std::string key = key_queue_take(); !key.empty()) return key;
    }
    // Catches a key that was already queued when no event falls within the wait.
    if (std::string key = key_queue_take(); !key.empty()) return key;
    if (std::isinf(clock_time)) throw HeadlessScriptEnd("script exhausted while a replay is paused");
    move_clock_to(clock_time);
    return key_queue_take();
}

// No virtual time passes in a seek: a scripted key comes at the next paced answer.
std::string backend_replay_poll() { return ""; }

void backend_replay_status(const std::string& line) { replay_status = line; }

// The request runs on the real network, so no virtual time passes meanwhile.
bool backend_network_wait() { return network_wait && network_wait(); }

const std::string& headless_replay_status() { return replay_status; }

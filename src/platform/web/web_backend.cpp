// The browser's backend: the shared framebuffer drawn on the page's canvas when the game waits
// and something changed, the page's key events through the key table, and waits that give the
// browser its turn (ASYNCIFY) until a timer or a key wakes the game. web/pre.js holds the page side.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"
#include "platform/common/key_queue.h"
#include "platform/common/key_table.h"
#include "platform/common/pause_request.h"
#include "platform/common/screen_buffer.h"
#include "platform/common/window_icon.h"
#include "platform/host/file_saves.h"
#include "platform/journal/journal.h"
#include "platform/platform.h"
#include "platform/web/web_key_codes.h"
#include "platform/web/web_keys.h"

// A wait hands control to the browser and resumes after ms milliseconds or at web_wake, whichever
// is first; the resumption runs from a microtask, never inside an event callback.
EM_ASYNC_JS(void, web_wait, (double ms), { await Module.kelvaran.wait(ms); });
EM_JS(void, web_wake, (), { Module.kelvaran.wake(); });
EM_JS(bool, web_open_canvas, (), { return Module.kelvaran.openCanvas(); });
EM_JS(void, web_request_frame, (const uint32_t* pixels, const uint8_t* cells),
      { Module.kelvaran.requestFrame(pixels, cells); });
EM_JS(void, web_set_icon, (const uint32_t* pixels, int size), { Module.kelvaran.setIcon(pixels, size); });
EM_JS(void, web_hide_pointer, (), { Module.kelvaran.hidePointer(); });
EM_JS(void, web_toggle_fullscreen, (), { Module.kelvaran.toggleFullscreen(); });
EM_JS(void, web_store_files, (), { Module.kelvaran.storeFiles(true); });
EM_ASYNC_JS(void, web_reload_files, (), { await Module.kelvaran.reloadFiles(); });
// The page's own controls (web/touch.js, web/level.js) follow what the game is doing.
EM_JS(void, web_screen_mode, (const char* mode), {
    if (Module.onScreenMode) Module.onScreenMode(UTF8ToString(mode));
});
// A watched replay's status line: a line of the page over the picture's foot, never in the canvas.
EM_JS(void, web_replay_status, (const char* line), {
    const status = document.getElementById("replay-status");
    if (!status) return;
    status.textContent = UTF8ToString(line);
    status.hidden = status.textContent.length == 0;
});
// Whether the page may start again without losing anything: no game, no recording, no replay going on.
EM_JS(void, web_between_games, (bool between), { Module.kelvaran.betweenGames = between; });
// What the screen says, for the page's live region (web/access.js).
EM_JS(void, web_screen_text, (const char* text), {
    if (Module.onScreenText) Module.onScreenText(UTF8ToString(text));
});
// What name entry shows now: the lines the typing changed.
EM_JS(void, web_typed_text, (const char* text), {
    if (Module.onTypedText) Module.onTypedText(UTF8ToString(text));
});
EM_JS(void, web_text_entry, (bool active, const char* shown), {
    if (Module.onTextEntry) Module.onTextEntry(active, UTF8ToString(shown));
});
// The page's share button offers the line (Web Share, or the clipboard).
EM_JS(void, web_share_text, (const char* line), {
    if (Module.onShareText) Module.onShareText(UTF8ToString(line));
});
EM_JS(void, web_save_screenshot, (), {
    if (Module.onScreenshot) Module.onScreenshot();
});

namespace {

// A key wait never sleeps longer than this, so nothing can stall it for good; every key event
// wakes it at once, so waking more often would only cost the idle page CPU.
constexpr double WAIT_CAP_MS = 1000;

bool screen_open = false;
bool input_arrived = false;  // a keyboard event since the current wait began
std::vector<bool> held;      // by row of key_rows()
uint64_t saves_stored = 0;
const char* screen_mode = "";
bool text_entry = false;

double now_ms() { return emscripten_get_now(); }

// Wall-clock seconds at the page's time origin, so the clock reads like the desktop's.
double clock_base() {
    static const double base = (emscripten_date_now() - emscripten_get_now()) / 1000.0;
    return base;
}

// Only the play loop asks whether a key is held or idles until a time, and only its pause waits
// for any key; every other screen reads keys from a key wait. The page shows its buttons by this.
bool set_screen_mode(const char* mode) {
    if (std::string_view(mode) == screen_mode) return false;
    screen_mode = mode;
    web_screen_mode(mode);
    return true;
}

// The screen's text row by row, as a screen reader should read it: printable ASCII and the
// arrows as words (the rules and boxes of code page 437 left out), and runs of spaces or of leader
// dots as one space; a row with nothing to say is empty.
std::vector<std::string> screen_lines() {
    constexpr std::string_view ARROW_WORDS[] = {"up", "down", "right", "left"};  // code page 437's 24 to 27
    const auto at = [](int row, int column) {
        return column >= 1 && column <= TEXT_COLUMNS ? screen_text_cell(row, column).ch : 0;
    };
    std::vector<std::string> lines;
    for (int row = 1; row <= TEXT_ROWS; ++row) {
        std::string& line = lines.emplace_back();
        for (int column = 1; column <= TEXT_COLUMNS; ++column) {
            const uint8_t ch = at(row, column);
            const bool leader = ch == '.' && (at(row, column - 1) == '.' || at(row, column + 1) == '.');
            if (ch >= 24 && ch <= 27) {
                if (!line.empty() && line.back() != ' ') line += ' ';
                line += ARROW_WORDS[ch - 24];
                line += ' ';
            } else if (ch > ' ' && ch < 127 && !leader) {
                line += static_cast<char>(ch);
            } else if (!line.empty() && line.back() != ' ') {
                line += ' ';
            }
        }
        while (!line.empty() && (line.back() == ' ' || line.back() == '.')) line.pop_back();
    }
    return lines;
}

std::vector<std::string> lines_told;  // the screen's rows as the page last heard them

// A screen waiting for a key tells the page what it says, once each time that changes.
void tell_screen_text() {
    static std::string told;
    lines_told = screen_lines();
    std::string text;
    for (const std::string& line : lines_told)
        if (!line.empty()) text += line + "\n";
    if (text == told) return;
    told = std::move(text);
    web_screen_text(told.c_str());
}

// While a name is typed, only the rows the typing changed are told (the prompt with the name as
// it stands, or a code's field), without the blanks still to fill.
void tell_typed_text() {
    std::vector<std::string> lines = screen_lines();
    if (lines == lines_told) return;
    std::string changed;
    for (std::size_t row = 0; row < lines.size(); ++row) {
        if (row < lines_told.size() && lines[row] == lines_told[row]) continue;
        std::string line = lines[row];
        while (!line.empty() && (line.back() == '_' || line.back() == ' ')) line.pop_back();
        if (line.empty()) continue;
        if (!changed.empty()) changed += '\n';
        changed += line;
    }
    lines_told = std::move(lines);
    web_typed_text(changed.c_str());
}

void set_held(const char* code, bool down) {
    const KeyRow* row = key_row_by_dom_code(code);
    if (row) held[static_cast<std::size_t>(row - key_rows().data())] = down;
}

EM_BOOL on_key_down(int, const EmscriptenKeyboardEvent* e, void*) {
    const WebKeyDown down{e->code, e->key, e->ctrlKey != 0, e->altKey != 0, e->shiftKey != 0, e->metaKey != 0};
    // A level looks at held keys and its pause at presses: an auto-repeat there changes nothing the
    // game reads, so it need not wake the game (some 30 a second while an arrow is held).
    const std::string_view mode = screen_mode;
    if (!e->repeat || (mode != "board" && mode != "paused")) {
        input_arrived = true;
        web_wake();
    }
    // The Fullscreen API answers only inside the key's own event handler.
    if (web_is_fullscreen_toggle(down)) {
        if (!e->repeat) web_toggle_fullscreen();
        return true;
    }
    // F12 is the screenshot on every screen, never a key of the game's, as on the desktop.
    if (std::string_view(e->code) == "F12") {
        if (!e->repeat) web_save_screenshot();
        return true;
    }
    set_held(e->code, true);
    if (!e->repeat) key_queue_count_press();
    for (std::string& key : web_key_down_keys(down))
        e->repeat ? key_queue_push_repeat(std::move(key)) : key_queue_push(std::move(key));
    return web_key_is_the_games(down);
}

EM_BOOL on_key_up(int, const EmscriptenKeyboardEvent* e, void*) {
    input_arrived = true;
    web_wake();
    set_held(e->code, false);
    return false;
}

// Keys held while the page loses the keyboard would otherwise stay down for good.
EM_BOOL on_blur(int, const EmscriptenFocusEvent*, void*) {
    held.assign(held.size(), false);
    return false;
}

// A hidden page pauses a running level as P does, by the pause request rather than a key: a key
// the page pressed would need a release, which a hidden tab's timers deliver late, and a P still
// down when the player came back would pause again on their first key. Keys held are let go, so
// an arrow held as the page hid does not walk on after the return.
EM_BOOL on_visibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    if (!e->hidden) {
        pause_request_drop();
        return false;
    }
    held.assign(held.size(), false);
    if (std::string_view(screen_mode) == "board") {
        pause_request_raise();
        input_arrived = true;
        web_wake();
    }
    return false;
}

// The page draws from the framebuffer itself once the game waits, if anything changed.
void note_drawing() {
    if (screen_take_dirty()) web_request_frame(screen_pixels(), screen_dirty_cells());
}

void service() {
    if (!screen_open) return;
    note_drawing();
    if (files_saved() != saves_stored) {
        saves_stored = files_saved();
        web_store_files();
    }
}

// Returns after ms, or as soon as a key event arrives.
void wait_events(double ms) {
    service();
    input_arrived = false;
    web_wait(ms);
}

}  // namespace

bool backend_open_screen(const ScreenRequest&) {
    // The page is the window: it stays as the player sized it, and full screen needs their key.
    if (!web_open_canvas()) return false;
    held.assign(key_rows().size(), false);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, false, on_key_down);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, false, on_key_up);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, false, on_blur);
    emscripten_set_visibilitychange_callback(nullptr, false, on_visibility);
    screen_open = true;
    saves_stored = files_saved();
    return true;
}

void backend_set_window_icon() {
    if (screen_open) web_set_icon(window_icon_pixels(), WINDOW_ICON_SIZE);
}

void backend_hide_pointer() {
    if (screen_open) web_hide_pointer();
}

void backend_refresh_files() {
    if (!screen_open) return;
    // What this page saved last must be stored before the stored copy is read back over it.
    service();
    web_reload_files();
}

void backend_share_text(std::string_view line) {
    if (screen_open) web_share_text(std::string(line).c_str());
}

void backend_text_entry(bool active, std::string_view shown) {
    text_entry = active;
    if (screen_open) web_text_entry(active, std::string(shown).c_str());
}

// The page fits the picture to itself: the options screen offers no window size there.
int backend_window_scales() { return 0; }
void backend_change_screen(int, bool) {}

std::string backend_read_key() {
    service();
    if (screen_open && key_queue_game_is_waiting()) web_between_games(!journal_recording() && !journal_playing_back());
    // Name entry says its screen as it begins, then what the typing changes.
    if (screen_open && key_queue_game_is_waiting()) {
        if (set_screen_mode(text_entry ? "name" : "menu") || !text_entry)
            tell_screen_text();
        else
            tell_typed_text();
    }
    // The game waits for a key: give the browser its turn instead of spinning.
    if (screen_open && key_queue_game_is_waiting()) wait_events(WAIT_CAP_MS);
    return key_queue_take();
}

bool backend_key_held(int scan_code) {
    service();
    set_screen_mode("board");
    const auto rows = key_rows();
    for (std::size_t i = 0; i < held.size(); ++i)
        if (held[i] && rows[i].set1 == scan_code) return true;
    return false;
}

void backend_wait_any_key() {
    service();
    const uint64_t before = key_queue_presses();
    set_screen_mode("paused");
    while (screen_open && key_queue_presses() == before) wait_events(WAIT_CAP_MS);
}

void backend_idle_until(double clock_time) {
    if (!screen_open) return;
    const double deadline_ms = (clock_time - clock_base()) * 1000.0;
    service();
    set_screen_mode("board");
    input_arrived = false;
    // Timers never fire early, so one wait mostly does; a hidden tab's timers fire late, and the
    // play loop takes the next step from whatever time it is then.
    while (!input_arrived) {
        const double left = deadline_ms - now_ms();
        if (left <= 0) break;
        web_wait(left);
    }
    service();
}

double backend_clock() {
    const double now = clock_base() + now_ms() / 1000.0;
    service();
    return now;
}

// A replay whose answers all fall due at once (a high speed, a seek, a clock that stands still)
// still hands the browser its turn this often, so the page draws and Esc reaches the game.
constexpr double REPLAY_TURN_MS = 30;
double replay_turn_ms = 0;

void replay_turn_if_due() {
    if (now_ms() - replay_turn_ms < REPLAY_TURN_MS) return;
    web_wait(0);
    replay_turn_ms = now_ms();
}

// A replay's next answer is due at clock_time: the page keeps drawing and taking keys until then,
// or until a key comes, which steers the replay (keys never reach the game in a replay).
std::string backend_replay_wait(double clock_time) {
    if (!screen_open) return "";
    const double deadline_ms = (clock_time - clock_base()) * 1000.0;
    std::string key;
    for (;;) {
        service();
        key = key_queue_take();
        const double left = deadline_ms - now_ms();
        if (!key.empty()) break;
        if (left <= 0) {
            replay_turn_if_due();
            key = key_queue_take();
            break;
        }
        // A paused replay waits without end: in turns, so keys are looked at.
        web_wait(std::min(left, 100.0));
        replay_turn_ms = now_ms();
    }
    service();
    return key;
}

std::string backend_replay_poll() {
    if (!screen_open) return "";
    replay_turn_if_due();
    return key_queue_take();
}

void backend_replay_status(const std::string& line) { web_replay_status(line.c_str()); }
// What was drawn is shown; fetch is then awaited without blocking the page, and Esc stops it
// there (web/pre.js).
bool backend_network_wait() {
    service();
    return false;
}

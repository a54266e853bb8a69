// The backend of a program that shows nothing and reads no keys: the replay check, which answers
// every call from a recording and so never reaches the machine's screen or keyboard.
#include "platform/backend.h"
#include "platform/common/screen_buffer.h"
#include "platform/host/monotonic_clock.h"

#include <cstdio>

namespace {

// Nobody sees this program's screen and the game never reads it back: drawing was half a replay's cost.
[[maybe_unused]] const bool NULL_DRAWS_NOTHING = (screen_stop_drawing(), true);

}  // namespace

bool backend_open_screen(const ScreenRequest&) {
    std::fputs("kelvaran: this program has no screen\n", stderr);
    return false;
}

void backend_set_window_icon() {}
void backend_hide_pointer() {}
void backend_text_entry(bool, std::string_view) {}
void backend_share_text(std::string_view) {}
void backend_refresh_files() {}
int backend_window_scales() { return 0; }
void backend_change_screen(int, bool) {}
std::string backend_read_key() { return ""; }
bool backend_key_held(int) { return false; }
void backend_wait_any_key() {}
void backend_idle_until(double) {}
double backend_clock() { return clock_base() + monotonic_seconds(); }
std::string backend_replay_wait(double) { return ""; }
std::string backend_replay_poll() { return ""; }
void backend_replay_status(const std::string&) {}
bool backend_network_wait() { return false; }

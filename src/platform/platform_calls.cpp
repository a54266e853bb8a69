// The game's calls that a backend answers, passed through one place: here they are journalled
// for recordings, and answered from a recording in a replay.
#include <cmath>

#include "platform/backend.h"
#include "platform/journal.h"
#include "platform/platform.h"

namespace {

// A replay shows each answer when its time comes; Esc, the one real key it heeds, stops it.
void pace(double recorded_time) {
    if (journal_verifying()) return;
    if (!journal_pace_started()) return journal_start_pace(recorded_time, backend_clock());
    if (backend_replay_wait(journal_pace_due(recorded_time))) journal_stop_replay();
}

}  // namespace

bool sys_open_screen(const ScreenRequest& request) { return journal_verifying() || backend_open_screen(request); }

void sys_set_window_icon() {
    if (!journal_verifying()) backend_set_window_icon();
}

void sys_hide_pointer() {
    if (!journal_verifying()) backend_hide_pointer();
}

std::string sys_read_key() {
    if (journal_answering()) {
        double time = NAN;
        std::string key = journal_answer_key(time);
        if (!key.empty()) pace(time);
        return key;
    }
    std::string key = backend_read_key();
    if (journal_recording()) journal_record_key(key, key.empty() ? 0.0 : backend_clock());
    return key;
}

bool sys_key_held(int scan_code) {
    if (journal_answering()) return journal_answer_held(scan_code);
    const bool held = backend_key_held(scan_code);
    journal_record_held(scan_code, held);
    return held;
}

void sys_wait_any_key() {
    if (journal_answering()) return journal_answer_wait_any_key();
    backend_wait_any_key();
    journal_record_wait_any_key();
}

void sys_idle_until(double clock_time) {
    if (!journal_answering()) backend_idle_until(clock_time);
}

double sys_clock() {
    if (journal_answering()) {
        const double time = journal_answer_clock();
        pace(time);
        return time;
    }
    const double time = backend_clock();
    journal_record_clock(time);
    return time;
}

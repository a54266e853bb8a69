// Every call whose answer comes from the machine passes here: journalled for recordings, answered
// from a recording in a replay, and kept from writing anything while a replay runs. A new call
// that the machine answers belongs here too, or replays stop matching.
#include <cmath>
#include <cstdlib>

#include "platform/backend.h"
#include "platform/common/pause_request.h"
#include "platform/common/random_state.h"
#include "platform/host/exit_signals.h"
#include "platform/host/host.h"
#include "platform/journal/journal.h"
#include "platform/net/net.h"
#include "platform/platform.h"

namespace {

// Answers a seek runs through between two looks at the keys: often enough for Esc, seldom enough
// to cost nothing.
constexpr unsigned SEEK_ANSWERS_PER_POLL = 4096;
unsigned seek_answers = 0;

// A replay shows each answer when its time comes, and the viewer steers it meanwhile.
void pace(double recorded_time) {
    if (journal_verifying()) return;
    if (journal_seeking(recorded_time)) {
        if (++seek_answers % SEEK_ANSWERS_PER_POLL != 0) return;
        if (const std::string key = backend_replay_poll(); !key.empty())
            journal_steer(key, recorded_time, backend_clock());
        return;
    }
    if (!journal_pace_started()) journal_start_pace(recorded_time, backend_clock());
    backend_replay_status(journal_status_line());
    for (;;) {
        const double due = journal_paused() ? INFINITY : journal_pace_due(recorded_time);
        const std::string key = backend_replay_wait(due);
        if (key.empty()) return;
        journal_steer(key, recorded_time, backend_clock());
        backend_replay_status(journal_status_line());
        if (journal_seeking(recorded_time)) return;
    }
}

// A signal to end that came while recording: the run ends here, between two answers, so that
// exit() writes the recording's last records and its end mark.
void end_if_signalled() {
    if (exit_signal_pending()) std::exit(0);
}

}  // namespace

bool sys_open_screen(const ScreenRequest& request) {
    if (journal_verifying()) return true;
    // A replay's seek back runs start-up again: the screen stays as it is.
    if (journal_rewound()) return true;
    if (!backend_open_screen(request)) return false;
    journal_screen_opened();
    return true;
}

void sys_set_window_icon() {
    if (!journal_verifying()) backend_set_window_icon();
}

void sys_hide_pointer() {
    if (!journal_verifying()) backend_hide_pointer();
}

// Shows the page a field and answers nothing, so a recording need not see it.
void sys_text_entry(bool active, std::string_view shown) {
    if (!journal_verifying()) backend_text_entry(active, shown);
}

// Only what the viewer sees: nothing the game asks depends on it, so it needs no journal.
int sys_window_scales() { return journal_verifying() ? 0 : backend_window_scales(); }

void sys_change_screen(int scale, bool integer_scale) {
    if (!journal_verifying()) backend_change_screen(scale, integer_scale);
}

std::string sys_read_key() {
    end_if_signalled();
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
    end_if_signalled();
    if (journal_answering()) return journal_answer_held(scan_code);
    // A pause the backend asks for (the window minimised) reads as P pressed, so a recording keeps
    // it as the P it was and a replay pauses there too.
    const bool held = backend_key_held(scan_code) || (scan_code == PAUSE_SCAN_CODE && pause_request_take());
    journal_record_held(scan_code, held);
    return held;
}

void sys_wait_any_key() {
    end_if_signalled();
    if (journal_answering()) return journal_answer_wait_any_key();
    backend_wait_any_key();
    end_if_signalled();
    journal_record_wait_any_key();
}

void sys_idle_until(double clock_time) {
    end_if_signalled();
    if (journal_answering()) return;
    if (!pause_request_pending()) backend_idle_until(clock_time);
    pause_request_arm();
}

double sys_clock() {
    end_if_signalled();
    if (journal_answering()) {
        const double time = journal_answer_clock();
        pace(time);
        return time;
    }
    const double time = backend_clock();
    journal_record_clock(time);
    return time;
}

void sys_seed_random(uint64_t seed) {
    // A replay seeds as the recorded run did, whatever its own clock says.
    if (journal_answering())
        seed = journal_answer_seed();
    else
        journal_record_seed(seed);
    random_reseed(seed);
}

std::string sys_date() {
    if (journal_answering()) return journal_answer_date();
    std::string date = host_date();
    journal_record_date(date);
    return date;
}

long sys_file_length(const std::string& path) {
    if (journal_answering()) return journal_answer_file_length();
    const long length = host_file_length(path);
    journal_record_file_length(length);
    return length;
}

bool sys_read_file(const std::string& path, void* buffer, std::size_t size, SysSecretMask mask) {
    if (journal_answering()) return journal_answer_file_read(buffer, size);
    const bool ok = host_read_file(path, buffer, size);
    journal_record_file_read(ok, buffer, size, mask);
    return ok;
}

long sys_read_small_file(const std::string& path, std::size_t max_size, std::string& text) {
    text.clear();
    const long length = sys_file_length(path);
    if (length <= 0 || static_cast<std::size_t>(length) > max_size) return length;
    std::string bytes(static_cast<std::size_t>(length), '\0');
    if (sys_read_file(path, bytes.data(), bytes.size())) text = std::move(bytes);
    return length;
}

// A replay shows a game; it never changes what the player keeps.
bool sys_write_file(const std::string& path, const void* data, std::size_t size) {
    if (!journal_playing_back()) return host_write_file(path, data, size);
    host_forget_file_error();
    return false;
}

bool sys_write_file_over(const std::string& path, const void* data, std::size_t size, const void* expected,
                         std::size_t expected_size) {
    if (!journal_playing_back()) return host_write_file_over(path, data, size, expected, expected_size);
    host_forget_file_error();
    return false;
}

bool sys_make_dir(const std::string& path) { return !journal_playing_back() && host_make_dir(path); }

// A replay needs no lock and takes none (-2).
int sys_lock_file(const std::string& path, double max_seconds) {
    if (journal_playing_back()) return -2;
    backend_refresh_files();
    return host_lock_file(path, max_seconds);
}

std::vector<std::string> sys_list_files(const std::string& dir, std::size_t max_names) {
    if (journal_playing_back()) return {};
    return host_list_files(dir, max_names);
}

bool sys_remove_file(const std::string& path) { return !journal_playing_back() && host_remove_file(path); }

bool sys_copy_file(const std::string& from, const std::string& to, std::size_t max_size) {
    return !journal_playing_back() && host_copy_file(from, to, max_size);
}

// A replay never reaches the network: the recorded answer stands in.
HttpAnswer sys_http(const HttpRequest& request) {
    HttpAnswer answer;
    if (journal_answering()) {
        journal_answer_server(answer.status, answer.retry_after, answer.body);
        return answer;
    }
    if (journal_playing_back()) {
        answer.body = "no server in a replay";
        return answer;
    }
    answer = net_exchange(request, backend_network_wait);
    journal_record_server(answer.status, answer.retry_after, answer.body, request.answer_mask);
    return answer;
}

std::string sys_home_server() { return net_home_server(); }

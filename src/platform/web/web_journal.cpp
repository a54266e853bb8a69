// The page's journal: recordings are a desktop feature (a recording is a file the player keeps),
// so in the browser nothing is recorded or replayed and every answer comes from the machine.
#include "platform/journal/journal.h"
#include "platform/platform.h"

#include <cstdlib>

// These four answers are constants, so no mode has to be set up first and they may be asked at any
// time, in any order.
bool journal_playing_back() { return false; }
bool journal_answering() { return false; }
bool journal_verifying() { return false; }
bool journal_recording() { return false; }
// The recorders drop their arguments: nothing is buffered, so there is nothing to flush or close
// at the end.
void journal_record_clock(double) {}
void journal_record_held(int, bool) {}
void journal_record_key(const std::string&, double) {}
void journal_record_wait_any_key() {}
void journal_record_date(const std::string&) {}
void journal_record_file_length(long) {}
void journal_record_file_read(bool, const void*, std::size_t) {}
void journal_record_seed(uint64_t) {}
void journal_record_server(int, int, const std::string&) {}

// Never asked while nothing is replayed.
double journal_answer_clock() { return 0; }
bool journal_answer_held(int) { return false; }
std::string journal_answer_key(double&) { return ""; }
void journal_answer_wait_any_key() {}
std::string journal_answer_date() { return ""; }
long journal_answer_file_length() { return 0; }
// Reports failure and leaves the buffer as it was, so its bytes mean nothing after the call.
bool journal_answer_file_read(void*, std::size_t) { return false; }
uint64_t journal_answer_seed() { return 0; }
// All three references keep what the caller put in them.
void journal_answer_server(int&, int&, std::string&) {}
bool journal_pace_started() { return false; }
void journal_start_pace(double, double) {}
// Hands the time back unchanged, 12.5 for 12.5, since journal_start_pace keeps nothing that could
// shift it.
double journal_pace_due(double time) { return time; }
// Does not return: the program ends here with status 0.
void journal_stop_replay() { std::exit(0); }
void journal_reset() {}

// The reason goes into error before the false, replacing whatever text was there.
bool sys_record_run(const std::string&, std::string_view, std::string& error) {
    error = "recordings are not made in the browser";
    return false;
}

ReplayKind sys_replay_open(const std::string&, bool, int, std::string& error) {
    error = "recordings are not replayed in the browser";
    return ReplayKind::refused;
}

// Refused without looking at the bytes, so a well-formed recording gets the same answer as a
// damaged one.
ReplayKind sys_replay_open_bytes(const std::string&, std::span<const uint8_t>, bool, int, std::string& error) {
    error = "recordings are not replayed in the browser";
    return ReplayKind::refused;
}

ReplayReport sys_replay_finish() { return {}; }
std::string replay_summary(const ReplayReport&) { return ""; }
void sys_checkpoint(uint64_t) {}
bool sys_game_begins(void*, std::size_t, std::string_view) { return false; }
// Writes neither reference: a caller reads back its own values.
void sys_game_daily(bool&, uint64_t&) {}
void sys_game_ends(uint32_t, int, uint64_t, const std::string&) {}

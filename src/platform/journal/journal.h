#pragma once
// The journal of what the machine answered the game. Recording: every answer goes to the
// recordings being made (the whole run for --record, always the game in progress for the last
// game kept). Replaying: the answers come from a recording instead, and each is checked to be
// asked for in the order it was recorded. The sys_ calls of the platform call these.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

// A replay or verify is running: the score folder is never written, no recording is made.
bool journal_playing_back();
// Answers come from the recording now (a recording of one game starts answering when it begins).
bool journal_answering();
// --verify: no screen, no waiting.
bool journal_verifying();

// The game's screen is up: the run's recording may now replace what its file held.
void journal_screen_opened();

// Recording, for each answer the game gets.
bool journal_recording();
void journal_record_clock(double time);
void journal_record_held(int scan_code, bool held);
// A key read; `time` is the clock when it was answered, for pacing a replay (ignored for "").
void journal_record_key(const std::string& key, double time);
void journal_record_wait_any_key();
void journal_record_date(const std::string& date);
void journal_record_file_length(long length);
void journal_record_file_read(bool ok, const void* data, std::size_t size, SysSecretMask mask);
void journal_record_seed(uint64_t seed);
void journal_record_server(int status, int retry_after, const std::string& body, SysSecretMask mask);

// Replaying: the recorded answer to each call. A call the recording does not answer ends the
// replay (ReplayEnd, caught by sys_replay_run): as differing, with a line saying where, or as cut
// short when the recording simply ends there.
double journal_answer_clock();
bool journal_answer_held(int scan_code);
// Sets `time` to when the key was read (unchanged for "").
std::string journal_answer_key(double& time);
void journal_answer_wait_any_key();
std::string journal_answer_date();
long journal_answer_file_length();
bool journal_answer_file_read(void* data, std::size_t size);
uint64_t journal_answer_seed();
void journal_answer_server(int& status, int& retry_after, std::string& body);

// Pacing a replay: the first paced answer ties the recorded time to the backend's clock; then
// an answer recorded at `time` is due at the backend clock time journal_pace_due gives.
bool journal_pace_started();
void journal_start_pace(double time, double backend_now);
double journal_pace_due(double time);
// Esc in a replay: the replay ends as stopped.
[[noreturn]] void journal_stop_replay();

// Steering a watched replay by the keys its viewer presses, whatever backend shows it: Space
// pauses and resumes, +/- double and halve the speed (1 to 16), Right runs 10 s ahead and Left
// goes 10 s back (ReplayRestart: the game code starts again and runs ahead to there), Esc stops.
// `time` is the recorded time of the answer being paced.
void journal_steer(const std::string& key, double time, double backend_now);
bool journal_paused();
// The replay went back to its start at least once: start-up runs again, the screen is up already.
bool journal_rewound();
// A seek runs ahead with no waiting and nothing shown until the answer at `time` reaches its
// target; true until then.
bool journal_seeking(double time);
// The line a watched replay shows below the game: time, speed, game and level, the keys; never
// wider than the picture's text row.
std::string journal_status_line();

// Tests: ends a recording being made (its end mark written, the file closed) and forgets any replay.
void journal_reset();

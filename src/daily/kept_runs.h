#pragma once
// Daily runs on their way to the server: kept in the score folder with their ticket from the moment
// the game ends (or the run is stopped), sent from there, and forgotten only once the server has
// judged them. A refusal for the server's own state (a reset, a failing checker) keeps them; one the
// server will never take (too large) keeps them set aside, sent only by --submit.
#include <string>

#include "daily/daily_server.h"

// The score folder's folder of kept runs.
std::string kept_runs_dir();
// The daily game, once its ticket is taken: keeps the ticket, and returns where the game's
// recording is to be kept (a kept run has both; the ticket alone is a game going on).
std::string begin_kept_run(const std::string& server, const DailyTicket& ticket);
// Copies the game's recording to `kept` (from begin_kept_run); false when it cannot be kept.
bool keep_recording(const std::string& recording, const std::string& kept);
// Sends the kept run at `kept` to its server and settles it: forgotten once judged, its answer
// noted beside it otherwise.
ServerOutcome send_kept_run(const std::string& kept, RunResult& result);
// At start, in the window: sends every kept run on a screen that shows each and its answer; Esc
// leaves the rest for later.
void kept_runs_screen();
// How many kept runs go at the next start (those whose game ended, or was stopped; not those set aside).
int kept_run_count();
// --kept: lists the kept runs and the server's last answer to each on stdout; the exit status.
int list_kept_runs();
// --submit FILE: sends FILE with the ticket kept beside it, prints the outcome; the exit status.
int submit_run(const std::string& path, const std::string& server_option);
// What the player reads after an upload: the rank, or that it was a practice run.
std::string run_result_line(const RunResult& result);

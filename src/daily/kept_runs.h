#pragma once
// Daily runs whose upload found no server: kept in the score folder with their ticket, and sent
// again at the next start or with --submit, until the server answers.
#include <string>

#include "daily/daily_server.h"

// The score folder's folder of kept runs.
std::string kept_runs_dir();
// Keeps a copy of the recording and its ticket; false when it cannot be kept.
bool keep_run(const std::string& recording, const std::string& server, const DailyTicket& ticket);
// Sends every kept run once, a line each on stdout; main, before a recording starts.
void send_kept_runs();
// --submit FILE: sends FILE with the ticket kept beside it, prints the outcome; the exit status.
int submit_run(const std::string& path, const std::string& server_option);
// What the player reads after an upload: the rank, or that it was a practice run.
std::string run_result_line(const RunResult& result);

#pragma once
// The process that forks the replay children. Starting a fresh copy of the server for each upload
// cost more than the replay itself (forty libraries to load and bind); a child forked from this small
// process has the program loaded already and holds nothing of the server's: no thread, no store, no secret.
#include <chrono>
#include <cstdint>

#include "verify/replay_check.h"

// Starts the forker. main calls it once, before any thread, store or secret exists; false when it
// could not start, and the checks then start the program afresh each time.
bool start_check_forker();

// How a forked child ended, as its parent saw it.
struct ForkedExit {
    int status = 0;          // as wait4 gives it
    bool timed_out = false;  // killed at its wall-clock limit
    int64_t cpu_milliseconds = 0;
};

// Asks the forker for a child reading `input` and writing `output` (which this process may close
// after) under the limits: a descriptor that gives its ForkedExit once it ended (forker_collect), or
// -1 when there is no forker.
int forker_spawn(int input, int output, const CheckLimits& limits);
// Reads the child's end from what forker_spawn gave, by the deadline; closes it. False when none came.
bool forker_collect(int exit_fd, std::chrono::steady_clock::time_point deadline, ForkedExit& exit);

#pragma once
// The server's own replay of an upload, in a child process: a hostile recording can cost one
// child its CPU, memory or wall-clock limit, never the server.
#include <cstdint>
#include <string>

#include "platform/platform.h"

struct CheckLimits {
    int cpu_seconds = 10;
    long memory_bytes = 512L << 20;
    int wall_seconds = 20;
    int children_at_once = 2;  // more uploads wait their turn
};

struct ReplayVerdict {
    bool checked = false;  // false: the child failed or ran out of a limit; `trouble` says which
    std::string trouble;
    ReplayReport report;
    int64_t cpu_milliseconds = 0;  // what the child used, whatever came of it
};

// Replays the bytes in a child of this program (run with --check-recording) under the limits.
ReplayVerdict check_in_child(const std::string& bytes, const CheckLimits& limits);
// In a child just forked, before it replays: the recording on stdin, the report to `output` as
// stdout, no other descriptor, and the limits in force. Only calls safe after fork in a process of
// threads. False when a limit could not be set: the child must not replay then.
bool limit_check_child(int input, int output, const CheckLimits& limits);
// The child's side: reads a recording from stdin, replays it, writes the report to stdout as JSON.
int check_recording_from_stdin();

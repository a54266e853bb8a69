#pragma once
// The server's wall clock. A test build may start it on another day, so that tests can play several
// days in a few seconds; a release has no such setting.
#include <cstdint>

// Unix seconds now.
int64_t server_now();
// From here on the clock reads `unix_seconds` and runs on from there; false in a release build.
bool set_server_clock(int64_t unix_seconds);

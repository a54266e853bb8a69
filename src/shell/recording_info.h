#pragma once
// --info: what a recording holds, from its header and its checks, without replaying it.

// Prints it for the file the options name (as JSON with --json); the exit status: 0, or 1 with a
// message when the file is refused.
int print_recording_info();

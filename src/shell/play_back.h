#pragma once
// --replay and --verify: the real game code, answered by a recording.

// Runs the recording named by the options; the exit status (1 with a message when it is refused).
int play_back();

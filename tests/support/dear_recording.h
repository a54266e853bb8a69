#pragma once
// The dearest recording to replay for its size that the reader still takes, from a real one: its
// game stopped in the middle of a level, the clock standing still, for as many turns of the loop
// as the file's size allows. What the bench times.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct DearRecording {
    std::vector<uint8_t> bytes;  // empty, with `error` set, when no such file could be made
    uint64_t answers = 0;        // turns of the game's loop it asks, stored and predicted
    std::string error;
};

// From the bytes of a real recording of a whole run.
DearRecording dear_recording(const std::vector<uint8_t>& real);

#pragma once
// Runs recorded here, on the headless backend, as a player's game would make them for an upload.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/journal/recording_format.h"

// One whole daily game from the title: the day's mazes of `seed`, the run seeded with it too; level 1 walked to its
// exit when `walk`, then Esc in the next level; Esc on the title. The recording's bytes.
std::string record_one_game(uint64_t seed, bool walk);
// The same, walked, from the first run seed from `seed` on whose game gets through level 1.
std::string record_walked_game(uint64_t seed);
// The recording again with each record passed through `change` (false drops it); chunks re-framed,
// so every CRC holds.
std::string rewrite_recording(const std::string& bytes, const std::function<bool(JournalRecord&)>& change);
// A recording whose one chunk inflates to `inflated` bytes of zeros.
std::string deflate_bomb(std::size_t inflated);

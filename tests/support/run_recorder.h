#pragma once
// Runs recorded here, on the headless backend, as a player's game would make them for an upload.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/journal/recording_format.h"

// One daily game as the game plays it on a ticket: the day's mazes of `day_seed`, the random source
// seeded from the ticket's `nonce`; level 1 walked to its exit when `walk`, then Esc in the next
// level. The game's recording (last-game.krec), the bytes the game uploads.
std::string record_one_game(uint64_t day_seed, uint64_t nonce, bool walk);
// The same, walked, setting off at other moments until the game gets through level 1.
std::string record_walked_game(uint64_t day_seed, uint64_t nonce);
// The daily game itself, from its start against the server: a new player named `board_name`, its
// ticket, one game walked through level 1, the run sent. The game's recording, the bytes it sent.
std::string play_daily_game(const std::string& server, const std::string& board_name);
// The recording again with each record passed through `change` (false drops it); chunks re-framed,
// so every CRC holds.
std::string rewrite_recording(const std::string& bytes, const std::function<bool(JournalRecord&)>& change);
// A recording whose one chunk inflates to `inflated` bytes of zeros.
std::string deflate_bomb(std::size_t inflated);

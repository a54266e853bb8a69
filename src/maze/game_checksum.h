#pragma once
// A checksum of everything a game is made of, for recordings to check a replay step by step.
#include <cstddef>
#include <cstdint>

// Over `game` field by field (never its padding) and the player's cell.
uint64_t game_checksum(int player_x, int player_y);
// The same checksum over plain bytes.
uint64_t bytes_checksum(const void* data, std::size_t size);

#pragma once
// The score file's bytes: ten 36-byte records, rank 1 first, no header. Each record is the
// name (20 bytes), the date (10), the level (u16) and the score (u32), little-endian.
#include <array>
#include <cstddef>
#include <cstdint>

#include "scores/score_table.h"

inline constexpr std::size_t SCORE_RECORD_SIZE = 36;
inline constexpr std::size_t SCORE_FILE_SIZE = SCORE_RECORD_SIZE * SCORE_RANKS;

using ScoreFileBytes = std::array<uint8_t, SCORE_FILE_SIZE>;

ScoreFileBytes encode_scores(const HighScoreTable& table);
// Taken as found: no field is checked or changed.
HighScoreTable decode_scores(const ScoreFileBytes& bytes);

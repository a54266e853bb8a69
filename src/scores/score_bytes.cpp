/*
 * Converts the score table to and from its file bytes, field by field at fixed offsets, so struct
 * padding and the host's byte order don't matter. The two functions mirror each other, and an
 * offset changed in one must change in the other.
 */
#include "scores/score_bytes.h"

#include <cstring>

ScoreFileBytes encode_scores(const HighScoreTable& table) {
    ScoreFileBytes bytes{};
    uint8_t* out = bytes.data();
    for (const HighScoreEntry& entry : table.entries) {
        std::memcpy(out, entry.name, SCORE_NAME_WIDTH);
        std::memcpy(out + 20, entry.date, SCORE_DATE_WIDTH);
        // Low byte first: level 300 is 0x012C and is stored as 2C 01.
        for (int i = 0; i < 2; ++i) out[30 + i] = static_cast<uint8_t>(entry.level >> (8 * i));
        for (int i = 0; i < 4; ++i) out[32 + i] = static_cast<uint8_t>(entry.score >> (8 * i));
        out += SCORE_RECORD_SIZE;
    }
    return bytes;
}

HighScoreTable decode_scores(const ScoreFileBytes& bytes) {
    HighScoreTable table{};
    const uint8_t* in = bytes.data();
    for (HighScoreEntry& entry : table.entries) {
        std::memcpy(entry.name, in, SCORE_NAME_WIDTH);
        std::memcpy(entry.date, in + 20, SCORE_DATE_WIDTH);
        entry.level = static_cast<uint16_t>(in[30] | in[31] << 8);
        entry.score = 0;
        // Runs from the top byte down, each pass shifting the earlier bytes up by eight bits.
        for (int i = 3; i >= 0; --i) entry.score = entry.score << 8 | in[32 + i];
        in += SCORE_RECORD_SIZE;
    }
    return table;
}

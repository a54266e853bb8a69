#include "scores/score_merge.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

using Record = std::array<uint8_t, SCORE_RECORD_SIZE>;
using Records = std::array<Record, SCORE_RANKS>;

Records records_of(const ScoreFileBytes& bytes) {
    Records records{};
    for (int i = 0; i < SCORE_RANKS; ++i)
        std::memcpy(records[i].data(), bytes.data() + i * SCORE_RECORD_SIZE, SCORE_RECORD_SIZE);
    return records;
}

// For each record of `from`, whether `pool` has no unclaimed copy of it; equal records are told
// apart only by how many of them each side holds.
std::array<bool, SCORE_RANKS> unmatched(const Records& from, const Records& pool) {
    std::array<bool, SCORE_RANKS> claimed{};
    std::array<bool, SCORE_RANKS> missing{};
    for (int i = 0; i < SCORE_RANKS; ++i) {
        missing[i] = true;
        for (int k = 0; k < SCORE_RANKS && missing[i]; ++k) {
            if (claimed[k] || pool[k] != from[i]) continue;
            claimed[k] = true;
            missing[i] = false;
        }
    }
    return missing;
}

}  // namespace

HighScoreTable merged_scores(const HighScoreTable& table, const ScoreFileBytes& known, const ScoreFileBytes& disk) {
    const Records known_records = records_of(known);
    const Records disk_records = records_of(disk);
    const std::array<bool, SCORE_RANKS> arrived = unmatched(disk_records, known_records);
    // Entries this run made since the file was last read or written: newer than anything on disk.
    std::array<bool, SCORE_RANKS> fresh = unmatched(records_of(encode_scores(table)), known_records);

    HighScoreTable merged = table;
    const HighScoreTable on_disk = decode_scores(disk);
    for (int i = 0; i < SCORE_RANKS; ++i) {
        if (!arrived[i]) continue;
        const HighScoreEntry& entry = on_disk.entries[i];
        // insert_score's rank, ahead of this run's own new entries of the same score.
        int at = 0;
        while (at < SCORE_RANKS &&
               !(merged.entries[at].score < entry.score || (merged.entries[at].score == entry.score && fresh[at])))
            ++at;
        // A score of 0 never enters the table, as in insert_score's callers.
        if (at == SCORE_RANKS || entry.score == 0) continue;
        std::copy_backward(merged.entries + at, merged.entries + SCORE_RANKS - 1, merged.entries + SCORE_RANKS);
        std::copy_backward(fresh.begin() + at, fresh.end() - 1, fresh.end());
        merged.entries[at] = entry;
        fresh[at] = false;
    }
    return merged;
}

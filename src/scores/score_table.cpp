/*
 * Holds the high score table in memory and the fixed-width text fields it is made of. A new score
 * goes through qualifying_rank first, and insert_score then trusts that rank without checking that
 * the order by score is kept.
 */
#include "scores/score_table.h"

#include <algorithm>
#include <cstring>

#include "platform/platform.h"

HighScoreTable high_scores;

void store_text(char* field, std::size_t width, std::string_view text) {
    // Longer text is cut. Text that fills the field gets no NUL, which is why field_text falls
    // back to the width.
    std::size_t n = std::min(width, text.size());
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, width - n);
}

std::string_view field_text(const char* field, std::size_t width) {
    const void* nul = std::memchr(field, 0, width);
    return {field, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - field) : width};
}

void reset_scores() {
    for (HighScoreEntry& entry : high_scores.entries) {
        store_text(entry.name, SCORE_NAME_WIDTH, DEFAULT_NAME);
        store_text(entry.date, SCORE_DATE_WIDTH, DEFAULT_DATE);
        entry.level = 0;
        entry.score = 0;
    }
}

int qualifying_rank(uint32_t score) {
    // An equal score ranks below the older one: against 500, 300 and 100, a new 300 gets rank 3. A
    // score of 0 beats nothing and gets 0, which insert_score ignores.
    for (int rank = 1; rank <= SCORE_RANKS; ++rank)
        if (high_scores.entries[rank - 1].score < score) return rank;
    return 0;
}

void insert_score(int rank, std::string_view name, uint16_t level, uint32_t score) {
    if (rank < 1 || rank > SCORE_RANKS) return;
    // Goes from the bottom up so each entry is copied before it is overwritten; the last one drops
    // out.
    for (int i = SCORE_RANKS; i > rank; --i) high_scores.entries[i - 1] = high_scores.entries[i - 2];
    HighScoreEntry& entry = high_scores.entries[rank - 1];
    store_text(entry.name, SCORE_NAME_WIDTH, name);
    store_text(entry.date, SCORE_DATE_WIDTH, sys_date());
    entry.level = level;
    entry.score = score;
}

/*
 * Checks how a score is ranked, how an entry is inserted into the ten-place table and how text is
 * kept in fixed-width fields. qualifying_rank and insert_score both work on the global
 * high_scores, so the tests set it before calling them. Ranks count from 1 and entries from 0:
 * rank 4 is entries[3], and rank 0 means no place.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>

#include "score_fixtures.h"
#include "scores/score_table.h"

namespace {

// Compares raw bytes, so whatever stands behind a NUL in a text field counts as well.
bool same_entry(const HighScoreEntry& a, const HighScoreEntry& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct RankCase {
    const char* what;
    HighScoreTable table;
    uint32_t score;
    int rank;
};

// An equal score does not give way: 500 against 900, 500, 500, 100 passes both 500s and takes rank
// 4, while 501 takes rank 2. The search goes from the top and does not rely on sorting, so 500
// against 100, 900, 800 takes rank 1. Scores above 2147483647 would turn negative in a signed
// comparison, which the two unsigned cases would expose.
TEST(ScoreRank, FirstRankWithAStrictlyLowerScore) {
    HighScoreTable full = table_with_scores({1000, 900, 800, 700, 600, 500, 400, 300, 260, 250});
    const RankCase cases[] = {
        {"default table, 1 point", default_table(), 1, 1},
        {"score 0 never qualifies", default_table(), 0, 0},
        {"equal to both 500s ranks below them", table_with_scores({900, 500, 500, 100}), 500, 4},
        {"one more than 500", table_with_scores({900, 500, 500, 100}), 501, 2},
        {"equal to the tenth", full, 250, 0},
        {"one above the tenth", full, 251, 10},
        {"above the top", full, 4294967295u, 1},
        {"unsigned: 3e9 beats 2e9", table_with_scores({2000000000u}), 3000000000u, 1},
        {"unsigned: 2e9 is below 3e9", table_with_scores({3000000000u}), 2000000000u, 2},
        {"never sorted: first lower wins", table_with_scores({100, 900, 800}), 500, 1},
    };
    for (const RankCase& c : cases) {
        high_scores = c.table;
        EXPECT_EQ(qualifying_rank(c.score), c.rank) << c.what;
    }
}

TEST(ScoreInsert, ShiftsDownFromTheRankAndDropsTheTenth) {
    high_scores = default_table();
    insert_score(1, "Ann", 3, 1);
    EXPECT_EQ(field_text(high_scores.entries[0].name, SCORE_NAME_WIDTH), "Ann");
    const HighScoreTable defaults = default_table();
    // The default entries are all alike, so moving them down one place leaves ranks 2 to 10
    // looking unchanged.
    for (int i = 1; i < SCORE_RANKS; ++i) EXPECT_TRUE(same_entry(high_scores.entries[i], defaults.entries[i])) << i;

    const HighScoreTable full = table_with_scores({1000, 900, 800, 700, 600, 500, 400, 300, 260, 250});
    high_scores = full;
    // At the last rank nothing moves; the old tenth score, 250, is simply replaced.
    insert_score(10, "Last", 1, 251);
    for (int i = 0; i < 9; ++i) EXPECT_TRUE(same_entry(high_scores.entries[i], full.entries[i])) << i;
    EXPECT_EQ(high_scores.entries[9].score, 251u);

    high_scores = full;
    insert_score(4, "Mid", 7, 750);
    EXPECT_EQ(high_scores.entries[3].score, 750u);
    EXPECT_EQ(high_scores.entries[3].level, 7);
    // The old 700 moves from entries[3] to entries[4] and so on down, until 260 is last and 250
    // has dropped out.
    for (int i = 4; i < 10; ++i) EXPECT_EQ(high_scores.entries[i].score, full.entries[i - 1].score);

    // Out-of-range ranks never touch memory outside the table.
    high_scores = full;
    // Rank 0 is what qualifying_rank returns for a score without a place, so inserting at that
    // result changes nothing.
    insert_score(0, "No", 1, 1);
    insert_score(11, "No", 1, 1);
    EXPECT_TRUE(same_table(high_scores, full));
}

TEST(ScoreInsert, DatesTheEntryTodayWithDashes) {
    high_scores = default_table();
    insert_score(1, "Ann", 0, 5);
    // The date fills its field without a closing NUL, so the width must be given.
    std::string date(high_scores.entries[0].date, SCORE_DATE_WIDTH);
    // Only the form, month before day, is checked because the value depends on the day of the run.
    EXPECT_TRUE(std::regex_match(date, std::regex(R"((0[1-9]|1[0-2])-(0[1-9]|[12][0-9]|3[01])-[0-9]{4})"))) << date;
}

TEST(ScoreText, FixedFieldsCopyAtMostTheWidthAndPadWithNul) {
    char field[SCORE_NAME_WIDTH];
    // Filled with x first, so that padding which was never written would show up.
    std::memset(field, 'x', sizeof field);
    store_text(field, SCORE_NAME_WIDTH, "Bob");
    EXPECT_EQ(std::string(field, 3), "Bob");
    for (std::size_t i = 3; i < SCORE_NAME_WIDTH; ++i) EXPECT_EQ(field[i], '\0') << i;
    EXPECT_EQ(field_text(field, SCORE_NAME_WIDTH), "Bob");

    store_text(field, SCORE_NAME_WIDTH, "abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(field_text(field, SCORE_NAME_WIDTH), "abcdefghijklmnopqrst");  // no NUL: all 20 bytes

    store_text(field, SCORE_NAME_WIDTH, DEFAULT_NAME);
    // The blanks belong to the default name itself and fill the field, so no NUL padding is added.
    EXPECT_EQ(std::string(field, SCORE_NAME_WIDTH), "<EMPTY>             ");
    store_text(field, SCORE_NAME_WIDTH, "");
    EXPECT_EQ(field_text(field, SCORE_NAME_WIDTH), "");
}

}  // namespace

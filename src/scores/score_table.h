#pragma once
// The ten best games: one table for the whole run, its rules, and its file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int SCORE_RANKS = 10;
inline constexpr std::size_t SCORE_NAME_WIDTH = 20;
inline constexpr std::size_t SCORE_DATE_WIDTH = 10;

// An empty slot: the name ends in spaces, not NULs, and the date has slashes where real dates have dashes.
inline constexpr std::string_view DEFAULT_NAME = "<EMPTY>             ";
inline constexpr std::string_view DEFAULT_DATE = "01/01/1980";
static_assert(DEFAULT_NAME.size() == SCORE_NAME_WIDTH && DEFAULT_DATE.size() == SCORE_DATE_WIDTH);

// Text fields hold their characters then NUL bytes; the text ends at the first NUL, or fills the field.
struct HighScoreEntry {
    char name[SCORE_NAME_WIDTH];
    char date[SCORE_DATE_WIDTH];
    uint16_t level;  // levels completed before the one the game ended on
    uint32_t score;
};

// Rank i at entries[i - 1]; kept in the order it was loaded or inserted, never sorted.
struct HighScoreTable {
    HighScoreEntry entries[SCORE_RANKS];
};

// Lives from program start to program end; all zero until load_scores.
extern HighScoreTable high_scores;

// Copies at most width bytes of text into the field and NUL-fills the rest.
void store_text(char* field, std::size_t width, std::string_view text);
// The field's text: its bytes up to the first NUL, or all of them.
std::string_view field_text(const char* field, std::size_t width);

// Every entry becomes the default entry.
void reset_scores();
// The first rank, 1 to 10, whose score is strictly lower; 0 when none is.
int qualifying_rank(uint32_t score);
// Moves ranks rank..9 down one (the tenth drops out) and stores the entry at rank, dated today.
void insert_score(int rank, std::string_view name, uint16_t level, uint32_t score);

// Reads the table from the score file, or sets the default table; start_up, before the screen opens.
void load_scores();
// Writes the whole table to the score file, with what other games saved meanwhile; a failure
// leaves the disk as it was, is said on stderr and kept for score_save_problem.
void save_scores();
// Why the last save failed, for the screen; "" when it succeeded or none was made.
std::string score_save_problem();
// At exit: one more try when the last save failed.
void save_scores_again_if_failed();

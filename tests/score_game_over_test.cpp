/*
 * Plays the game over screen on the headless platform and checks what it draws, who gets asked for
 * a name and what reaches the table and the file. A test sets the score and level in the global
 * game, queues keys or installs a driver that presses them when the screen waits, then calls
 * game_over_screen, which returns once the keys have answered it. Because high_scores is global
 * too, it carries over from one run to the next within a test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/colors.h"
#include "base/keys.h"
#include "flow/game_over_screen.h"
#include "maze/game_state.h"
#include "platform/common/random_tape.h"
#include "platform/common/screen_buffer.h"
#include "platform/headless/headless.h"
#include "score_fixtures.h"
#include "scores/name_entry.h"
#include "scores/score_table.h"
#include "screen_reader.h"

namespace {

namespace fs = std::filesystem;

struct GameOver {
    std::vector<std::string> rows;  // rows 1..75 at the first wait, index 0 unused
    uint32_t row36_color = 0;
};

// Plays the screen for a game that ended with this score on this level, typing keys at its first wait.
GameOver run_game_over(uint32_t score, uint16_t level, const std::string& typed) {
    // The reset comes first, before the driver and its keys are set up for this run.
    headless_reset();
    game.score = score;
    game.level = level;
    GameOver seen;
    headless_set_driver([&](HeadlessWait) {
        // Later waits are ignored, so the picture stays that of the first one and the name is
        // typed once.
        if (!seen.rows.empty()) return;
        // One more than the 75 rows, so that the index equals the screen's row number.
        seen.rows.resize(76);
        for (int row = 1; row <= 75; ++row) seen.rows[row] = screen_row(row);
        seen.row36_color = screen_text_cell(36, first_printed_column(36)).foreground;
        headless_type(typed, headless_now());
    });
    game_over_screen();
    // The driver holds references to seen and typed, so it must be gone before this function
    // returns.
    headless_set_driver(nullptr);
    return seen;
}

// Each test gets a fresh score folder. The globals last_name and high_scores outlive a test, so
// they are put back here.
class ScoreGameOver : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(last_name, 0, sizeof last_name);
        high_scores = default_table();
    }
    ScoreFolder folder;
};

TEST_F(ScoreGameOver, ScoreZeroNeverQualifiesAndWaitsForEnter) {
    headless_reset();
    game.score = 0;
    game.level = 1;
    headless_type("abc\r", headless_now());  // typed before the prompt: drained
    std::string prompt;
    // Enter is pressed only once the prompt is up, since anything queued earlier has been drained.
    headless_set_driver([&](HeadlessWait) {
        if (!prompt.empty()) return;
        prompt = screen_row(40);
        headless_press(std::string(KEY_ENTER), headless_now());
    });
    game_over_screen();
    headless_set_driver(nullptr);
    EXPECT_EQ(prompt.substr(37, 26), "Press Enter to continue...");
    // Columns count from 1 while substr counts from 0: 26 characters centred in 100 leave 37
    // blanks, so the text starts in column 38.
    EXPECT_EQ(first_printed_column(40), 38);
    EXPECT_EQ(screen_text(36, 43, 16), "FINAL SCORE = 0 ");
    EXPECT_TRUE(same_table(high_scores, default_table()));
    // A game that does not qualify saves nothing, so not even the folder appears.
    EXPECT_FALSE(fs::exists(folder.dir()));
}

TEST_F(ScoreGameOver, BannerAndFinalScoreLine) {
    GameOver seen = run_game_over(12345, 2, "x\r");
    const std::string banner = "= = =   G A M E   O V E R !   = = =";
    // The first and last rows of the two banner blocks, 1 to 32 and 44 to 75, which makes 64
    // banner rows.
    for (int row : {1, 32, 44, 75}) EXPECT_EQ(seen.rows[row].substr(32, 35), banner) << row;
    for (int row : {33, 35, 37, 39, 41, 43}) EXPECT_EQ(seen.rows[row], std::string(100, ' ')) << row;
    EXPECT_EQ(seen.rows[36].substr(40, 19), "FINAL SCORE = 12345");
    EXPECT_EQ(seen.rows[36].find_first_not_of(' '), 40u);
    EXPECT_EQ(seen.row36_color, COLOR_YELLOW);
    EXPECT_EQ(seen.rows[40].substr(20, 39), "You got a high score.  Enter your name:");
    EXPECT_EQ(seen.rows[40].find_first_not_of(' '), 20u);

    // Three draws per banner row, in row order, then nothing else random.
    headless_reset();
    std::vector<double> tape;
    for (int i = 0; i < 64 * 3; ++i) tape.push_back((i % 7) / 7.0);
    random_use_tape(tape);
    // With a score of 0 no name is asked for, and Enter alone ends the screen. The key is due a
    // second later, so the drain does not take it.
    game.score = 0;
    headless_press(std::string(KEY_ENTER), headless_now() + 1);
    game_over_screen();
    EXPECT_EQ(random_tape_left(), 0u);
    // A draw in [0, 1) becomes a colour part from 50 to 255. Row 2 uses draws 3, 4 and 5: 3/7 *
    // 206 is 88.3, cut to 88, giving 138; the others give 167 and 197.
    auto expected = [](int i) { return static_cast<uint32_t>(((i % 7) / 7.0) * 206) + 50; };
    const uint32_t row2 = 0xFF000000u + expected(3) * 65536 + expected(4) * 256 + expected(5);
    EXPECT_EQ(screen_text_cell(2, 33).foreground, row2);
}

TEST_F(ScoreGameOver, AQualifyingGameIsStoredWithTheLevelsCompleted) {
    run_game_over(3000000000u, 6, "Ann\r");
    EXPECT_EQ(screen_text(36, 39, 25), "FINAL SCORE = 3000000000 ");
    const HighScoreEntry& top = high_scores.entries[0];
    EXPECT_EQ(field_text(top.name, SCORE_NAME_WIDTH), "Ann");
    // The game ended on level 6, so five levels were completed.
    EXPECT_EQ(top.level, 5);
    EXPECT_EQ(top.score, 3000000000u);
    EXPECT_EQ(file_bytes(folder.file()), table_bytes(high_scores));
    EXPECT_EQ(headless_pending_events(), 0u);  // returned at once after the name
}

TEST_F(ScoreGameOver, TheRankIsTakenBeforeInsertingAndTheTenthCanBeBeaten) {
    // Full table whose tenth score is 250, the one to beat.
    const HighScoreTable full = table_with_scores({1000, 900, 800, 700, 600, 500, 400, 300, 260, 250});
    high_scores = full;
    // Equalling the tenth score is not enough: the screen shows the plain prompt and Enter leaves
    // it.
    GameOver equal = run_game_over(250, 3, "\r");
    EXPECT_NE(equal.rows[40].find("Press Enter to continue..."), std::string::npos);
    EXPECT_TRUE(same_table(high_scores, full));
    EXPECT_FALSE(fs::exists(folder.file()));

    // One point more qualifies. The old tenth entry, 250, drops out and the ninth, 260, keeps its
    // place.
    run_game_over(251, 3, "Zoe\r");
    EXPECT_EQ(field_text(high_scores.entries[9].name, SCORE_NAME_WIDTH), "Zoe");
    EXPECT_EQ(high_scores.entries[8].score, 260u);
    EXPECT_EQ(file_bytes(folder.file()), table_bytes(high_scores));
}

TEST_F(ScoreGameOver, AnEmptyNameInsertsNothingButTheFileIsRewritten) {
    fs::create_directory(folder.dir());
    write_bytes(folder.file(), std::vector<uint8_t>(359, 7));  // a damaged file: replaced whole
    // A name of spaces alone counts as empty. The score of 500 does qualify, so the save still
    // runs and writes the unchanged table.
    run_game_over(500, 2, "   \r");
    EXPECT_TRUE(same_table(high_scores, default_table()));
    EXPECT_EQ(file_bytes(folder.file()), table_bytes(default_table()));
}

// A qualifying score does not drain the keyboard, unlike a score of 0, so no driver is needed
// here.
TEST_F(ScoreGameOver, KeysTypedBeforeTheScreenAreTheName) {
    headless_reset();
    game.score = 10;
    game.level = 1;
    headless_type("Qu\r", headless_now());
    game_over_screen();
    EXPECT_EQ(field_text(high_scores.entries[0].name, SCORE_NAME_WIDTH), "Qu");
    EXPECT_EQ(high_scores.entries[0].level, 0);
}

}  // namespace

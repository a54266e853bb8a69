/*
 * Checks how the high score table travels between the global high_scores and its file, byte for
 * byte. Tests set the global, call save_scores or load_scores, then compare the file or the table
 * with an expected value built by hand or by the fixtures. The last test goes through start_up and
 * the menu instead, reading the result off the screen.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "score_fixtures.h"
#include "scores/score_file.h"
#include "scores/score_table.h"
#include "screen_reader.h"
#include "shell/main_menu.h"
#include "shell/start_up.h"

namespace {

namespace fs = std::filesystem;

// Name padded with spaces to 20 bytes, a 10-byte date, then zeros for level and score. An entered
// name is padded with zeros instead.
std::vector<uint8_t> default_record() {
    std::string text = "<EMPTY>             01/01/1980";
    std::vector<uint8_t> record(text.begin(), text.end());
    record.resize(SCORE_RECORD_SIZE, 0);
    return record;
}

TEST(ScoreFile, InsertIntoDefaultsWritesTheEntryThenNineDefaultRecords) {
    ScoreFolder folder;
    high_scores = default_table();
    insert_score(1, "Bob", 0x0102, 3000000000u);  // 0xB2D05E00
    save_scores();

    std::vector<uint8_t> want = {'B', 'o', 'b'};
    want.resize(20, 0);
    std::string date = sys_date();
    want.insert(want.end(), date.begin(), date.end());
    // Level and score are little-endian: 0x0102 becomes 02 01, and 0xB2D05E00 becomes 00 5E D0 B2.
    want.insert(want.end(), {0x02, 0x01, 0x00, 0x5E, 0xD0, 0xB2});
    for (int i = 0; i < 9; ++i) {
        std::vector<uint8_t> record = default_record();
        want.insert(want.end(), record.begin(), record.end());
    }
    EXPECT_EQ(file_bytes(folder.file()), want);
    EXPECT_TRUE(other_files(folder.dir()).empty());
}

TEST(ScoreFile, SaveThenLoadGivesTheSameTable) {
    ScoreFolder folder;
    // Three of these scores exceed 2147483647, so a signed 32-bit step on the way would show.
    HighScoreTable table = table_with_scores({4294967295u, 3000000000u, 2147483648u, 7});
    // Exactly 20 characters, so the name fills its field and leaves no room for a terminating
    // zero.
    store_text(table.entries[4].name, SCORE_NAME_WIDTH, "twenty characters!!!");
    table.entries[4].level = 65535;
    high_scores = table;
    save_scores();
    // Cleared so that a load that does nothing cannot pass.
    high_scores = HighScoreTable{};
    load_scores();
    EXPECT_TRUE(same_table(high_scores, table));
    EXPECT_EQ(file_bytes(folder.file()), table_bytes(table));
}

// Any length but 360 gives the default table and leaves the file exactly as it was.
TEST(ScoreFile, WrongLengthOrNoFileGivesDefaultsAndTouchesNothing) {
    // -1 stands for no folder and no file; 0 is an existing empty file.
    for (long length : {-1L, 0L, 1L, 359L, 361L, 720L}) {
        ScoreFolder folder;
        std::vector<uint8_t> bytes;
        if (length >= 0) {
            fs::create_directory(folder.dir());
            bytes.assign(static_cast<std::size_t>(length), 0x41);
            write_bytes(folder.file(), bytes);
        }
        // Starts from a table that is not the default, so the defaults must come from the load
        // itself.
        high_scores = table_with_scores({5, 4});
        load_scores();
        EXPECT_TRUE(same_table(high_scores, default_table())) << length;
        if (length < 0) {
            EXPECT_FALSE(fs::exists(folder.dir())) << "nothing is created by loading";
        } else {
            EXPECT_EQ(file_bytes(folder.file()), bytes) << length;
            EXPECT_TRUE(other_files(folder.dir()).empty());
        }
    }
}

TEST(ScoreFile, AValidFileShowsOnTheHighScoreScreenWithoutAGame) {
    ScoreFolder folder;
    fs::create_directory(folder.dir());
    HighScoreTable table = table_with_scores({98765, 4321});
    write_bytes(folder.file(), table_bytes(table));
    high_scores = HighScoreTable{};

    headless_reset();
    start_up();
    std::string rank1, rank2, rank3;
    int waits = 0;
    // One key for each wait: h on the title opens the scores, Esc leaves them, and Esc on the
    // title ends main_menu.
    headless_set_driver([&](HeadlessWait) {
        ++waits;
        if (waits == 1) headless_press("h", headless_now());
        if (waits == 2) {
            rank1 = screen_row(26);
            rank2 = screen_row(29);
            rank3 = screen_row(32);
            headless_press("\x1b", headless_now());
        }
        if (waits == 3) headless_press("\x1b", headless_now());
    });
    main_menu();
    headless_set_driver(nullptr);
    EXPECT_EQ(rank1.substr(20, 60), "P1                       02-03-2004     1         98765     ");
    EXPECT_EQ(rank2.substr(20, 60), "P2                       02-03-2004     2         4321      ");
    // Ranks without a score show dashes.
    EXPECT_EQ(rank3.substr(20, 60), "-                        -              -         -         ");
    EXPECT_EQ(file_bytes(folder.file()), table_bytes(table));
}

}  // namespace

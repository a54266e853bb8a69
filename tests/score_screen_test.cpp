/*
 * Runs the high score screen on the headless platform and checks what it draws and what it does to
 * the global high_scores table. The tests set that table first, then script the keys for the
 * screen's waits, mostly through run_screen, which keeps a copy of the text rows at each wait it
 * answers. Colours are read from the live screen buffer after the screen has returned, and so is
 * the state left by Esc at the question.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/colors.h"
#include "base/keys.h"
#include "platform/common/screen_buffer.h"
#include "platform/headless/headless.h"
#include "score_fixtures.h"
#include "scores/high_score_screen.h"
#include "scores/score_table.h"
#include "screen_reader.h"

namespace {

using Screen = std::vector<std::string>;  // rows 1..75, index 0 unused

// Has 76 elements so that a screen row number serves directly as the index. The rows are copied
// because later drawing changes the buffer they come from.
Screen snapshot() {
    Screen rows(76);
    for (int row = 1; row <= 75; ++row) rows[row] = screen_row(row);
    return rows;
}

// Runs the screen, answering each wait with the next keys; returns the screen as it was at every wait.
std::vector<Screen> run_screen(const std::vector<std::vector<std::string>>& answers) {
    headless_reset();
    std::vector<Screen> waits;
    // The driver refers to the local waits and to answers, so it has to be taken out again before
    // this function returns.
    headless_set_driver([&](HeadlessWait) {
        // Waits past the end of the script are neither recorded nor answered, so the result holds
        // at most one screen per answer.
        if (waits.size() >= answers.size()) return;
        // The copy is taken before the keys are pressed, so waits[i] shows what answers[i] replies
        // to. The push also moves the index: at the first wait the size becomes 1 and answers[0]
        // is played.
        waits.push_back(snapshot());
        for (const std::string& key : answers[waits.size() - 1]) headless_press(key, headless_now());
    });
    show_high_scores();
    headless_set_driver(nullptr);
    return waits;
}

// Columns count from 1 as on the screen: column 21 with length 60 becomes substr(20, 60), which
// covers columns 21 to 80.
std::string cells(const Screen& screen, int row, int column, int length) {
    return screen[row].substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(length));
}

const std::string ESC(KEY_ESC);
// At 48 characters it runs from column 27 to 74, leaving 26 blanks on either side of a 100-column
// row.
const std::string QUESTION = "Are you sure you want to clear the scores (y/n?)";
// Fields are 25, 15, 10 and 10 characters wide, so they start at screen columns 21, 46, 61 and 71,
// under the headings.
const std::string DEFAULT_ROW = "-                        -              -         -         ";

TEST(ScoreScreen, DefaultTableLayoutAndColours) {
    high_scores = default_table();
    std::vector<Screen> waits = run_screen({{ESC}});
    ASSERT_EQ(waits.size(), 1u);
    const Screen& s = waits[0];
    EXPECT_EQ(cells(s, 20, 21, 60), "H     I     G     H          S     C     O     R     E     S");
    EXPECT_EQ(cells(s, 21, 21, 60), std::string(60, '\xC4'));
    EXPECT_EQ(cells(s, 55, 21, 60), std::string(60, '\xC4'));
    EXPECT_EQ(cells(s, 23, 21, 60), "NAME                     DATE           LEVEL     SCORE     ");
    EXPECT_EQ(cells(s, 56, 21, 60), "Press C to clear.          Press Esc to return to main menu.");
    // Ranks stand three rows apart: rank 1 is on row 26 and rank 10 on row 53. Column 71 holds the
    // score's dash, whose colour alternates from rank to rank.
    for (int rank = 1; rank <= 10; ++rank) {
        EXPECT_EQ(cells(s, 23 + 3 * rank, 21, 60), DEFAULT_ROW) << rank;
        EXPECT_EQ(screen_text_cell(23 + 3 * rank, 71).foreground, rank % 2 ? COLOR_DARK_CYAN : COLOR_CYAN) << rank;
    }
    EXPECT_EQ(screen_text_cell(20, 21).foreground, COLOR_MAGENTA);
    EXPECT_EQ(screen_text_cell(21, 21).foreground, COLOR_BLUE);
    EXPECT_EQ(screen_text_cell(23, 21).foreground, COLOR_WHITE);
    EXPECT_EQ(screen_text_cell(56, 21).foreground, COLOR_WHITE);
}

TEST(ScoreScreen, EntriesShowTheirText) {
    HighScoreTable table = table_with_scores({4294967295u, 3000000000u, 7});
    // The default name is padded with blanks and this one with NULs. That difference alone keeps a
    // player's own <EMPTY> from being shown as a dash.
    std::memcpy(table.entries[1].name, "<EMPTY>\0\0\0\0\0\0\0\0\0\0\0\0", SCORE_NAME_WIDTH);  // typed by a player
    // Fills all 20 bytes and leaves no room for a NUL, so the width must end the text.
    store_text(table.entries[2].name, SCORE_NAME_WIDTH, "twenty characters!!!");
    table.entries[2].level = 65535;
    table.entries[3] = table.entries[2];
    table.entries[3].level = 0;  // a real game ended on level 1 shows "-" for its level
    high_scores = table;
    Screen s = run_screen({{ESC}})[0];
    EXPECT_EQ(cells(s, 26, 21, 60), "P1                       02-03-2004     1         4294967295");
    EXPECT_EQ(cells(s, 29, 21, 60), "<EMPTY>                  02-03-2004     2         3000000000");
    EXPECT_EQ(cells(s, 32, 21, 60), "twenty characters!!!     02-03-2004     65535     7         ");
    EXPECT_EQ(cells(s, 35, 21, 60), "twenty characters!!!     02-03-2004     -         7         ");
}

TEST(ScoreScreen, EveryByteOfTheFieldsShowsAnInnerNulAsABlank) {
    HighScoreTable table = table_with_scores({9, 8});
    // The Z in the last byte shows that reading goes on past the first NUL to the full width.
    std::memcpy(table.entries[0].name, "AB\0CD\0\0\0\0\0\0\0\0\0\0\0\0\0\0Z", SCORE_NAME_WIDTH);
    // The dash after \0 ends the octal escape; a digit from 0 to 7 there would be taken into it
    // and shorten the field.
    std::memcpy(table.entries[0].date, "01-0\0-2004", SCORE_DATE_WIDTH);
    // A field of NULs differs from the default text, so it shows as blanks and not as a dash.
    std::memcpy(table.entries[1].name, "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", SCORE_NAME_WIDTH);
    std::memcpy(table.entries[1].date, "\0\0\0\0\0\0\0\0\0\0", SCORE_DATE_WIDTH);
    high_scores = table;
    Screen s = run_screen({{ESC}})[0];
    EXPECT_EQ(cells(s, 26, 21, 60), "AB CD              Z     01-0 -2004     1         9         ");
    EXPECT_EQ(cells(s, 29, 21, 60), "                                        2         8         ");
}

TEST(ScoreScreen, LowerCaseCAndYClearTheTableInMemoryOnly) {
    ScoreFolder folder;
    high_scores = table_with_scores({900, 800});
    save_scores();
    // Read before the screen runs, so that the comparison afterwards shows whether clearing wrote
    // to the file.
    const std::vector<uint8_t> on_disk = file_bytes(folder.file());
    std::vector<Screen> waits = run_screen({{"c"}, {"y"}, {ESC}});
    ASSERT_EQ(waits.size(), 3u);
    // The question stands alone between the heading and the rules.
    EXPECT_EQ(cells(waits[1], 38, 27, 48), QUESTION);
    for (int row : {23, 26, 29, 53, 56}) EXPECT_EQ(waits[1][row], std::string(100, ' ')) << row;
    EXPECT_EQ(cells(waits[1], 20, 21, 1), "H");
    // Row 38 serves both the question and rank 5 (23 + 3 * 5), so the redraw has to replace the
    // question there.
    EXPECT_EQ(cells(waits[2], 26, 21, 60), DEFAULT_ROW);
    EXPECT_EQ(waits[2][38].substr(0, 20), std::string(20, ' '));
    EXPECT_TRUE(same_table(high_scores, default_table()));
    EXPECT_EQ(file_bytes(folder.file()), on_disk);

    // No qualifying game played: the next start has the old entries again.
    load_scores();
    EXPECT_TRUE(same_table(high_scores, table_with_scores({900, 800})));
}

TEST(ScoreScreen, AnswersOtherThanYKeepTheTable) {
    const HighScoreTable table = table_with_scores({900, 800});
    // The last answer is F1 as a two-byte key string, \xFF followed by 59, which must count as one
    // answer.
    for (const std::string& answer : {std::string("n"), std::string(KEY_ENTER), std::string("\xFF\x3B")}) {
        high_scores = table;
        std::vector<Screen> waits = run_screen({{"C"}, {answer}, {ESC}});
        ASSERT_EQ(waits.size(), 3u);
        EXPECT_EQ(waits[2], waits[0]) << "redrawn as it was";
        EXPECT_TRUE(same_table(high_scores, table));
    }
    // Esc as the answer leaves at once: no clear, no redraw, the question line blanked.
    high_scores = table;
    std::vector<Screen> waits = run_screen({{"C"}, {ESC}});
    EXPECT_EQ(waits.size(), 2u);
    EXPECT_TRUE(same_table(high_scores, table));
    // No wait follows this Esc, so the final state is read from the live screen.
    EXPECT_EQ(screen_row(38), std::string(100, ' '));
    EXPECT_EQ(screen_row(26), std::string(100, ' '));
}

TEST(ScoreScreen, KeysTypedBeforeThePromptsAreDrained) {
    const HighScoreTable table = table_with_scores({900});
    high_scores = table;
    // run_screen would reset the platform first and leave no chance to queue keys before the
    // screen starts, so this test installs its own driver.
    headless_reset();
    headless_type("cy", headless_now());  // before the footer
    int waits = 0;
    headless_set_driver([&](HeadlessWait) {
        ++waits;
        if (waits == 1) headless_type("Cy", headless_now());  // the y lands before the question
        // Had the early y been accepted, the second wait would come from the redrawn table and the
        // question would not be found on row 38.
        if (waits == 2) {
            EXPECT_NE(screen_row(38).find(QUESTION), std::string::npos);
            headless_press(ESC, headless_now());
        }
    });
    show_high_scores();
    headless_set_driver(nullptr);
    EXPECT_EQ(waits, 2);
    EXPECT_TRUE(same_table(high_scores, table));
}

}  // namespace

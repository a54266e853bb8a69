/*
 * Runs the shell's start-up, title, help and menu code on the headless platform and compares the
 * screen with a layout written out by hand. Key presses are queued with a time on the simulated
 * clock, and a driver callback, run when the code under test waits, inspects the screen and queues
 * the next keys. Tests that use the screen begin with headless_reset, so that no screen, key or
 * clock state carries over. Rows and columns count from 1 on a grid of 75 by 100 cells.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "base/colors.h"
#include "base/options.h"
#include "base/text.h"
#include "platform/common/random_tape.h"
#include "platform/common/screen_buffer.h"
#include "platform/headless/headless.h"
#include "screen_reader.h"
#include "shell/help_screen.h"
#include "shell/main_menu.h"
#include "shell/start_up.h"

namespace {

// Key times are absolute on the simulated clock, so they are given relative to its start.
constexpr double T0 = HEADLESS_START_TIME;

TEST(Conventions, CenterColumn) {
    // The cases fit (100 - length) / 2 + 1 rounded down: length 33 gives 33.5 + 1, so column 34.
    // Lengths 35 and 36 share column 33, since an odd leftover blank goes to the right.
    const std::pair<int, int> cases[] = {{1, 50},  {26, 38}, {29, 36}, {32, 35}, {33, 34},
                                         {35, 33}, {36, 33}, {80, 11}, {100, 1}};
    for (auto [length, column] : cases) EXPECT_EQ(center_column(std::string(length, 'x')), column) << length;
}

TEST(StartUp, WindowSwitch) {
    // The switch counts in either case and at any place, even inside a word, but the slash must
    // stand directly before the letter: "-x/Wy" matches, "/ W" does not.
    const std::pair<const char*, bool> cases[] = {
        {"", false},  {"/W", true},     {"/w", true},   {"-x/Wy", true}, {"-w", false},
        {"W", false}, {"a b /w", true}, {"/ W", false}, {"//W", true},   {"--fullscreen", false},
    };
    for (auto [args, windowed] : cases) EXPECT_EQ(wants_window(args), windowed) << args;
}

TEST(StartUp, OpensTheScreenInTheModeTheArgumentsAsk) {
    for (bool windowed : {false, true}) {
        headless_reset();
        // The first round passes a bare "w", which must not count; the second hides the switch
        // inside "a/wb".
        std::vector<std::string> words = {"kelvaran", "-x", windowed ? "a/wb" : "w"};
        std::vector<char*> argv;
        // argv points into the strings of `words`, so that vector must stay unchanged and alive
        // while the arguments are in use.
        for (std::string& w : words) argv.push_back(w.data());
        sys_set_arguments(static_cast<int>(argv.size()), argv.data());
        start_up();
        EXPECT_TRUE(headless_screen_open());
        EXPECT_EQ(headless_screen_request().windowed, windowed);
        EXPECT_TRUE(headless_icon_set());
        EXPECT_TRUE(headless_pointer_hidden());
    }
}

TEST(StartUp, PassesTheScaleOptionsToTheScreen) {
    // `options` is shared by the whole program, so the test puts it back before it checks
    // anything; otherwise later tests would start with a scale of 3.
    const GameOptions saved = options;
    headless_reset();
    std::string name = "kelvaran";
    char* argv[] = {name.data()};
    sys_set_arguments(1, argv);
    // The only argument is the program name, so a windowed request can come only from this option
    // and not from a switch.
    options.window = true;
    options.scale = 3;
    options.integer_scale = true;
    start_up();
    options = saved;
    EXPECT_TRUE(headless_screen_request().windowed);
    EXPECT_EQ(headless_screen_request().scale, 3);
    EXPECT_TRUE(headless_screen_request().integer_scale);
}

TEST(Conventions, BannerFillRandomColoursAreDrawnRedGreenBluePerRow) {
    headless_reset();
    std::vector<double> tape;
    // Nine values: one triple for each of the printed rows 1, 74 and 75. Were the channels drawn
    // in another order, or once for the whole banner, the rows would not all match the wanted
    // colour.
    for (int row = 0; row < 3; ++row)
        for (double v : {0.0, 0.5, 0.999}) tape.push_back(v);
    random_use_tape(tape);
    banner_fill("abc", 1, 74, true);
    // floor(RND * 206) + 50 for R, G and B in turn.
    const uint32_t want = 0xFF000000u + 50u * 65536u + 153u * 256u + 255u;
    for (int row : {1, 74, 75}) {
        // Three characters centre at 97 / 2 + 1, rounded down to column 49.
        EXPECT_EQ(screen_text(row, 49, 3), "abc");
        EXPECT_EQ(screen_text_cell(row, 49).foreground, want) << row;
    }
    // Row 2 lies between the printed rows and has to stay empty.
    EXPECT_EQ(first_printed_column(2), 0);
    // The bottom rows are printed without line feed: the cursor stays on row 75.
    EXPECT_EQ(screen_cursor_row(), 75);
    // Printing three characters from column 49 leaves the cursor at column 52.
    EXPECT_EQ(screen_cursor_column(), 52);
}

// The expected title screen, cell by cell.
struct Expected {
    // Entry 0 is unused, so screen rows index directly. The strings inside count columns from 0,
    // which is why put() subtracts 1 for text but not for `colors`.
    std::array<std::string, 76> rows;
    // Zero marks a cell the layout says nothing about; its foreground is then not compared.
    std::array<std::array<uint32_t, 101>, 76> colors{};
    void put(int row, int column, const std::string& text, uint32_t color) {
        // A row becomes blanks on its first put only. Later puts overwrite just their own cells,
        // so one row can be built from several pieces and the last piece wins where they overlap.
        if (rows[row].empty()) rows[row] = std::string(100, ' ');
        for (std::size_t i = 0; i < text.size(); ++i) {
            rows[row][column - 1 + i] = text[i];
            colors[row][column + i] = color;
        }
    }
    void check() const {
        for (int row = 1; row <= 75; ++row) {
            std::string want = rows[row].empty() ? std::string(100, ' ') : rows[row];
            EXPECT_EQ(screen_row(row), want) << "row " << row;
            for (int c = 1; c <= 100; ++c) {
                const TextCell& cell = screen_text_cell(row, c);
                // A cell without a character has already been compared as part of the row text,
                // and its colours and pixels are skipped.
                if (!cell.ch) continue;
                if (colors[row][c]) {
                    EXPECT_EQ(cell.foreground, colors[row][c]) << row << "," << c;
                }
                EXPECT_EQ(cell.background, COLOR_BLACK);
                // The pixels show the glyph that the record says.
                ASSERT_EQ(decode_cell(screen_pixels(), SCREEN_WIDTH, row, c), cell.ch == 0 ? ' ' : cell.ch)
                    << row << "," << c;
            }
        }
    }
};

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

Expected title_layout() {
    Expected e;
    // The strings use code page 437, where \xC4 is the horizontal line and the other high bytes
    // are corners, verticals and joints.
    const std::string h3(3, '\xC4'), rule(33, '\xC4');
    for (int row = 1; row <= 18; ++row) e.put(row, 34, rule, COLOR_BLUE);
    for (int row = 57; row <= 75; ++row) e.put(row, 34, rule, COLOR_BLUE);
    // Eight boxes with a pitch of four columns: 1 + 3 + 7 * 4 + 1 = 33 characters, from column 34
    // to 66, exactly as wide as the rules above and below.
    e.put(19, 34, std::string("\xDA") + h3 + repeat("\xC2" + h3, 7) + "\xBF", COLOR_BLUE);
    e.put(20, 34, repeat("\xB3   ", 8) + "\xB3", COLOR_BLUE);
    // The joints at both ends open outwards, to meet the arms that run to columns 23 and 77 in
    // this row.
    e.put(21, 34, std::string("\xB4") + repeat("   \xB3", 7) + "   \xC3", COLOR_BLUE);
    e.put(22, 34, repeat("\xB3   ", 8) + "\xB3", COLOR_BLUE);
    e.put(23, 34, std::string("\xC0") + h3 + repeat("\xC1" + h3, 7) + "\xD9", COLOR_BLUE);
    e.put(21, 23, std::string("\xDA") + std::string(10, '\xC4'), COLOR_BLUE);
    e.put(21, 67, std::string(10, '\xC4') + "\xBF", COLOR_BLUE);
    for (int row = 22; row <= 55; ++row) {
        e.put(row, 23, "\xB3", COLOR_BLUE);
        e.put(row, 77, "\xB3", COLOR_BLUE);
    }
    // One corner, 53 lines and another corner make 55 characters, which closes the frame from
    // column 23 to 77.
    e.put(56, 23, std::string("\xC0") + std::string(53, '\xC4') + "\xD9", COLOR_BLUE);
    // Letter j goes in the middle of box j: the first at column 36, the last at 64. This has to
    // follow the frame of row 21, whose blanks would otherwise overwrite the letters.
    for (int j = 1; j <= 8; ++j) e.put(21, 32 + 4 * j, std::string(1, "KELVARAN"[j - 1]), COLOR_MAGENTA);
    e.put(27, 44, "KELVARAN 1.02", COLOR_CYAN);
    // \x1B, \x18, \x19 and \x1A are the arrows left, up, down and right in code page 437.
    const std::pair<int, const char*> menu[] = {
        {37, "ENTER.......................Play"}, {40, "\x1B\x18\x19\x1A........................Move"},
        {43, "P..........................Pause"}, {46, "F1..........................Help"},
        {49, "H....................High Scores"}, {52, "ESC.........................Quit"}};
    for (auto [row, text] : menu) e.put(row, 35, text, COLOR_WHITE);
    return e;
}

// The credit lines are free text: take what is there, but hold it to its rows, colour and centring.
void check_title() {
    Expected e = title_layout();
    for (int row : {29, 31, 33}) {
        // Inside the frame's sides at columns 23 and 77.
        int first = 24, last = 76;
        while (first <= 76 && !screen_text_cell(row, first).ch) ++first;
        while (last >= first && !screen_text_cell(row, last).ch) --last;
        // An empty credit row leaves `last` below `first`; stopping here keeps a negative length
        // away from screen_text.
        ASSERT_LE(first, last) << "credit row " << row;
        std::string text = screen_text(row, first, last - first + 1);
        // The text was trimmed from both sides, so its start is where center_column puts that
        // length only if it was printed centred.
        EXPECT_EQ(first, center_column(text)) << row;
        // The text found becomes part of the expectation, so check() still compares its colour and
        // pixels and catches stray output elsewhere in the row.
        e.put(row, first, text, COLOR_CYAN);
    }
    e.check();
}

TEST(TitleScreen, EveryCell) {
    headless_reset();
    draw_title_screen();
    check_title();
}

TEST(HelpScreen, EveryCellAndOnlyEscLeaves) {
    headless_reset();
    bool checked = false;
    headless_set_driver([&](HeadlessWait) {
        // The driver can be called on several waits, but the page is examined and the keys are
        // queued only on the first.
        if (checked) return;
        checked = true;
        EXPECT_EQ(screen_text(9, 11, 80),
                  "K     E     L     V     A     R     A     N                  H     E     L     P");
        EXPECT_EQ(screen_text_cell(9, 11).foreground, COLOR_MAGENTA);
        for (int row : {10, 66}) {
            EXPECT_EQ(screen_text(row, 11, 80), std::string(80, '\xC4'));
            EXPECT_EQ(screen_text_cell(row, 11).foreground, COLOR_BLUE);
        }
        // Rows that hold help text. The other rows from 11 to 65 are the gaps between lines and
        // paragraphs and must have nothing printed.
        const std::vector<int> body = {12, 14, 16, 18, 20, 24, 26, 28, 30, 32, 34, 38,
                                       40, 42, 44, 46, 48, 50, 52, 56, 58, 60, 62, 64};
        for (int row = 11; row <= 65; ++row) {
            bool is_body = std::find(body.begin(), body.end(), row) != body.end();
            if (!is_body) {
                EXPECT_EQ(first_printed_column(row), 0) << row;
                continue;
            }
            EXPECT_EQ(first_printed_column(row), 11) << row;
            int printed = 0;
            for (int c = 11; c <= 100; ++c) printed += screen_text_cell(row, c).ch != 0;
            // Printed blanks count too: a body row fills columns 11 to 90, except row 44, whose
            // text is 72 characters long.
            EXPECT_EQ(printed, row == 44 ? 72 : 80) << row;
            EXPECT_EQ(screen_text_cell(row, 11).foreground, COLOR_CYAN);
        }
        EXPECT_NE(screen_row(12).find("Kelvaran"), std::string::npos);
        EXPECT_EQ(screen_text(67, 32, 37), "Press Esc to return to the main menu.");
        EXPECT_EQ(screen_text_cell(67, 32).foreground, COLOR_WHITE);
        // Keys other than Esc are read and ignored.
        double t = headless_now() + 1;
        // These four keys come one second before Esc. If one of them closed the page, the clock
        // would stop short of the time expected at the end.
        for (const char* key : {"\r", "\xFF\x3B", "h", " "}) headless_press(key, t);
        headless_press("\x1b", t + 1);
    });
    // An Esc typed before the page is drawn is drained, not taken.
    headless_press("\x1b", T0);
    help_screen();
    EXPECT_TRUE(checked);
    // The page was left by the Esc queued in the driver, at T0 + 1 + 1, and not by the one typed
    // at T0.
    EXPECT_EQ(headless_now(), T0 + 2);
}

// Menu keys by script: F1 and Esc on the help page come back to a redrawn title; keys the
// menu does not know change nothing; lower-case h reaches the table screen; Esc ends the menu.
TEST(MainMenu, Dispatch) {
    headless_reset();
    std::vector<std::string> screens;
    int waits = 0;
    std::vector<uint32_t> title_pixels;
    headless_set_driver([&](HeadlessWait) {
        double t = headless_now() + 1;
        // Each screen is known by a text at a fixed row: 27 for the title, 9 for help and 20 for
        // the scores.
        std::string heading = screen_text(27, 44, 13) == "KELVARAN 1.02"                        ? "title"
                              : screen_row(9).find("H     E     L     P") != std::string::npos  ? "help"
                              : screen_row(20).find("H     I     G     H") != std::string::npos ? "scores"
                                                                                                : "other";
        screens.push_back(heading);
        // Each wait is one step of the script: unknown keys on the title, F1 on the same title,
        // Esc on help, h on the new title, Esc on the scores and Esc on the last title.
        switch (waits++) {
            case 0:
                check_title();
                title_pixels.assign(screen_pixels(), screen_pixels() + SCREEN_WIDTH * SCREEN_HEIGHT);
                // \xFF leads a key without a character and the PC scan code follows: here up, left
                // and F2. The seven keys are queued together and add one "title" to the list,
                // since the menu waits again only after reading them all.
                for (const char* key : {"p", "P", "\xFF\x48", "\xFF\x4B", "x", "\t", "\xFF\x3C"})
                    headless_press(key, t);
                break;
            case 1:
                // Comparing the pixels, not just the text, shows that the ignored keys left no
                // mark on the title.
                EXPECT_TRUE(std::equal(title_pixels.begin(), title_pixels.end(), screen_pixels()));
                headless_press("\xFF\x3B", t);
                break;
            case 2:
            case 4:
                headless_press("\x1b", t);
                break;
            case 3:
                check_title();
                headless_press("h", t);
                break;
            case 5:
                check_title();
                headless_press("\x1b", t);
                break;
        }
    });
    main_menu();
    // The list also fixes the number of waits, so an extra or missing screen fails the test even
    // if the menu ends properly.
    const std::vector<std::string> want = {"title", "title", "help", "title", "scores", "title"};
    EXPECT_EQ(screens, want);
}

// Keys typed ahead stay queued for the menu: nothing is drained at its start or after a redraw.
TEST(MainMenu, KeysTypedAheadAreKept) {
    headless_reset();
    // F1 is queued before the menu starts and must open help at once, so the first wait is already
    // on the help page.
    headless_press("\xFF\x3B", T0);
    std::vector<std::string> screens;
    headless_set_driver([&](HeadlessWait) {
        const bool help = screen_row(9).find("H     E     L     P") != std::string::npos;
        screens.push_back(help ? "help" : "title");
        const double t = headless_now() + 1;
        // Esc and F1 at once on the first help page: F1 waits in the queue while the title is redrawn.
        if (screens.size() == 1) {
            // Esc returns to the title, where the waiting F1 opens help again without another
            // wait. That is why the second entry is "help"; a menu that drained its queue would
            // give "title" there.
            headless_press("\x1b", t);
            headless_press("\xFF\x3B", t);
        } else if (screens.size() <= 3) {
            // The second wait closes the help page and the third ends the menu from the title.
            headless_press("\x1b", t);
        }
    });
    main_menu();
    EXPECT_EQ(screens, (std::vector<std::string>{"help", "help", "title"}));
}

}  // namespace

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/colors.h"
#include "base/keys.h"
#include "base/options.h"
#include "base/options_file.h"
#include "base/version.h"
#include "platform/common/screen_buffer.h"
#include "platform/headless/headless.h"
#include "platform/journal/journal.h"
#include "play/board_palette.h"
#include "score_fixtures.h"
#include "screen_reader.h"
#include "shell/main_menu.h"
#include "shell/options_screen.h"
#include "shell/play_back.h"
#include "shell/start_up.h"

namespace {

namespace fs = std::filesystem;

// A private XDG_CONFIG_HOME and HOME for each test, put back afterwards.
class OptionsFile : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"XDG_CONFIG_HOME", "HOME"}) {
            const char* value = std::getenv(name);
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        base = make_temp_dir("options");
        ::setenv("XDG_CONFIG_HOME", (base / "config").c_str(), 1);
        ::setenv("HOME", (base / "home").c_str(), 1);
        remembered_options = RememberedOptions{};
    }
    void TearDown() override {
        for (const auto& [name, value] : saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        remove_tree(base);
    }
    fs::path file() const { return base / "config" / "kelvaran" / "options"; }
    void write(const std::string& text) const {
        fs::create_directories(file().parent_path());
        std::ofstream(file(), std::ios::binary) << text;
    }
    std::string read() const {
        const std::vector<uint8_t> bytes = file_bytes(file());
        return std::string(bytes.begin(), bytes.end());
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    fs::path base;
};

struct ParseCase {
    const char* name;
    const char* text;
    RememberedOptions want;
    const char* problem;  // "" when every line reads
};

void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.name << ": " << ::testing::PrintToString(c.text); }

bool same(const RememberedOptions& a, const RememberedOptions& b) {
    return a.palette == b.palette && a.wasd == b.wasd && a.scale == b.scale && a.integer_scale == b.integer_scale;
}

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, Reads) {
    const ParseCase& c = GetParam();
    RememberedOptions out;
    std::string problem;
    parse_options_file(c.text, out, problem);
    EXPECT_TRUE(same(out, c.want)) << out.palette << ' ' << out.wasd << ' ' << out.scale << ' ' << out.integer_scale;
    EXPECT_EQ(problem, c.problem);
}

INSTANTIATE_TEST_SUITE_P(
    OptionsFile, ParseTest,
    ::testing::Values(
        ParseCase{"Empty", "", {}, ""},
        ParseCase{"Everything", "palette=deutan\nwasd=on\nscale=3\ninteger-scale=yes\n", {"deutan", true, 3, true}, ""},
        ParseCase{"SpacesCommentsAndCrLf",
                  "# mine\r\n\r\n  palette =  tritan \r\n\twasd\t= true\r\n",
                  {"tritan", true, 0, false},
                  ""},
        ParseCase{"LargestScaleAndTheLastLineWins", "scale = 2\nscale = largest\nwasd = off", {}, ""},
        // A line that cannot be read keeps its default; the others still count.
        ParseCase{
            "UnknownKey", "colour = red\nwasd = on\n", {"classic", true, 0, false}, "line 1: unknown option 'colour'"},
        ParseCase{"BadValues",
                  "palette = nope\nscale = 7\nscale = 0\ninteger-scale = 1\nwasd = on\n",
                  {"classic", true, 0, false},
                  "line 1: 'nope' is not a palette (and 3 more lines)"},
        ParseCase{"NotNameEqualsValue", "wasd on\n", {}, "line 1: not name = value"},
        ParseCase{"TruncatedMidValue", "palette = deu", {}, "line 1: 'deu' is not a palette"}),
    [](const auto& info) { return std::string(info.param.name); });

// A line with a NUL byte in it: the parameter table above cannot hold one in a C string.
TEST(OptionsFileParse, NulByteIsNoText) {
    RememberedOptions out;
    std::string problem;
    parse_options_file(std::string_view("wasd = on\npal\0ette = deutan\n", 28), out, problem);
    EXPECT_TRUE(out.wasd);
    EXPECT_EQ(out.palette, "classic");
    EXPECT_EQ(problem, "line 2: not text");
}

TEST(OptionsFileParse, WhatIsWrittenReadsBackTheSame) {
    for (const RememberedOptions& kept : {RememberedOptions{}, RememberedOptions{"protan", true, 6, true},
                                          RememberedOptions{"deutan", false, 1, false}}) {
        RememberedOptions back{"tritan", true, 4, true};
        std::string problem;
        parse_options_file(options_file_text(kept), back, problem);
        EXPECT_TRUE(same(back, kept)) << options_file_text(kept);
        EXPECT_EQ(problem, "");
    }
}

TEST_F(OptionsFile, WhereTheFileIs) {
    EXPECT_EQ(options_file_path(), (base / "config" / "kelvaran" / "options").string());
    // A relative XDG_CONFIG_HOME does not count; HOME/.config stands instead.
    ::setenv("XDG_CONFIG_HOME", "relative", 1);
    EXPECT_EQ(options_file_path(), (base / "home" / ".config" / "kelvaran" / "options").string());
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(options_file_path(), (base / "home" / ".config" / "kelvaran" / "options").string());
    ::unsetenv("HOME");
    EXPECT_EQ(options_file_path(), "");
    EXPECT_FALSE(save_remembered_options());
}

TEST_F(OptionsFile, RememberedValuesReachTheRun) {
    write("palette = deutan\nwasd = on\nscale = 2\ninteger-scale = on\n");
    std::string warning = "?";
    take_remembered_options(false, warning);
    EXPECT_EQ(warning, "");
    EXPECT_EQ(options.palette, "deutan");
    EXPECT_TRUE(options.wasd);
    EXPECT_EQ(options.scale, 2);
    EXPECT_TRUE(options.integer_scale);
}

TEST_F(OptionsFile, MissingFileGivesTheDefaultsSilently) {
    std::string warning = "?";
    take_remembered_options(false, warning);
    EXPECT_EQ(warning, "");
    EXPECT_TRUE(same(remembered_options, RememberedOptions{}));
    EXPECT_EQ(options.palette, "classic");
}

// Never a refusal: a damaged file is one line of warning, and the game goes on with the defaults.
TEST_F(OptionsFile, DamagedFilesWarnInOneLine) {
    struct Damage {
        std::string text;
        std::string says;
    };
    const std::vector<Damage> damages = {
        {"palette = deutan\ncolour = red\n", "line 2: unknown option 'colour'"},
        {"wasd = \x1b[31mred\n", "line 1: wasd is on or off, not '?[31mred'"},
        {"\x89PNG\r\n\x1a\n" + std::string(200, '\x07'), "line 1: not name = value (and 2 more lines)"},
        {std::string(OPTIONS_FILE_MAX_BYTES + 1, '#'), "larger than 4096 bytes"},
    };
    for (const Damage& damage : damages) {
        write(damage.text);
        options = GameOptions{};
        std::string warning;
        take_remembered_options(false, warning);
        EXPECT_EQ(warning, "the options file " + file().string() + ": " + damage.says +
                               "; the defaults stand for what cannot be read");
        EXPECT_EQ(warning.find('\n'), std::string::npos);
        EXPECT_FALSE(options.wasd);
        EXPECT_EQ(options.scale, 0);
    }
    // A folder where the file should be: nothing to read, nothing said.
    fs::remove(file());
    fs::create_directories(file());
    std::string warning = "?";
    take_remembered_options(false, warning);
    EXPECT_EQ(warning, "");
    EXPECT_FALSE(save_remembered_options());
}

// The command line wins for the run; the file keeps what the player chose on the options screen.
TEST_F(OptionsFile, CommandLineWinsWithoutChangingWhatIsRemembered) {
    write("palette = protan\nwasd = on\nscale = 3\n");
    std::vector<std::string> rest;
    std::string error;
    ASSERT_TRUE(parse_options({"--palette", "tritan", "--scale=1"}, options, rest, error)) << error;
    std::string warning;
    take_remembered_options(false, warning);
    EXPECT_EQ(options.palette, "tritan");
    EXPECT_EQ(options.scale, 1);
    EXPECT_TRUE(options.wasd);
    EXPECT_EQ(remembered_options.palette, "protan");
    EXPECT_EQ(remembered_options.scale, 3);
    ASSERT_TRUE(save_remembered_options());
    EXPECT_NE(read().find("palette = protan\n"), std::string::npos) << read();
    EXPECT_NE(read().find("scale = 3\n"), std::string::npos) << read();
}

// A replay takes the viewer's palette and window, never what changes the game's questions.
TEST_F(OptionsFile, AReplayTakesOnlyWhatChangesThePicture) {
    write("palette = deutan\nwasd = on\nscale = 2\n");
    std::string warning;
    take_remembered_options(true, warning);
    EXPECT_EQ(options.palette, "deutan");
    EXPECT_EQ(options.scale, 2);
    EXPECT_FALSE(options.wasd);
}

TEST_F(OptionsFile, SaveMakesTheFoldersAndReplacesTheFile) {
    remembered_options = RememberedOptions{"deutan", true, 0, true};
    ASSERT_TRUE(save_remembered_options());
    EXPECT_EQ(read(), options_file_text(remembered_options));
    remembered_options.wasd = false;
    ASSERT_TRUE(save_remembered_options());
    EXPECT_EQ(read(), options_file_text(remembered_options));
    // Nothing is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(file().parent_path()), fs::directory_iterator()), 1);

    // Under HOME the game makes .config and its own folder, never a missing HOME itself.
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_FALSE(save_remembered_options());
    EXPECT_FALSE(fs::exists(base / "home"));
    fs::create_directory(base / "home");
    ASSERT_TRUE(save_remembered_options());
    EXPECT_TRUE(fs::is_regular_file(base / "home" / ".config" / "kelvaran" / "options"));
}

// Two games saving at the same moment: every read, during and after, finds one of the two whole.
TEST_F(OptionsFile, TwoWritersLeaveOneOfTheTwoWhole) {
    const RememberedOptions one{"deutan", true, 2, false};
    const RememberedOptions two{"tritan", false, 5, true};
    remembered_options = one;
    ASSERT_TRUE(save_remembered_options());
    std::vector<pid_t> writers;
    for (const RememberedOptions& mine : {one, two}) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            remembered_options = mine;
            bool all_saved = true;
            for (int i = 0; i < 300; ++i) all_saved = save_remembered_options() && all_saved;
            ::_exit(all_saved ? 0 : 1);
        }
        writers.push_back(pid);
    }
    int reads = 0;
    auto check = [&] {
        const std::string text = read();
        EXPECT_TRUE(text == options_file_text(one) || text == options_file_text(two)) << text;
        ++reads;
    };
    std::vector<int> statuses;
    while (statuses.size() < writers.size()) {
        check();
        for (pid_t& pid : writers) {
            int status = 0;
            if (pid > 0 && ::waitpid(pid, &status, WNOHANG) == pid) {
                statuses.push_back(status);
                pid = 0;
            }
        }
    }
    check();
    EXPECT_GT(reads, 1);
    for (int status : statuses) EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

constexpr const char* UP = "\xFF\x48";
constexpr const char* DOWN = "\xFF\x50";
constexpr const char* LEFT = "\xFF\x4B";
constexpr const char* RIGHT = "\xFF\x4D";

// The options screen's setting lines, one every four rows from row 24, and their colour.
std::string setting_line(int index) { return screen_text(24 + 4 * index, 29, 44); }
uint32_t setting_color(int index) { return screen_text_cell(24 + 4 * index, 29).foreground; }

class OptionsScreen : public OptionsFile {
protected:
    void SetUp() override {
        OptionsFile::SetUp();
        headless_reset();
    }
    // Presses the keys one after another, then Esc, and runs the screen to its end.
    void run(const std::vector<const char*>& keys) {
        double t = headless_now() + 1;
        for (const char* key : keys) headless_press(key, t += 0.1);
        headless_press("\x1b", t + 0.1);
        options_screen();
    }
};

// O is a key of the title that its text does not list; the screen it opens goes back on Esc.
TEST_F(OptionsScreen, OFromTheTitleAndBack) {
    std::vector<std::string> seen;
    headless_set_driver([&](HeadlessWait) {
        const double t = headless_now() + 1;
        const bool on_options = screen_row(18).find("O     P     T     I     O     N     S") != std::string::npos;
        seen.push_back(on_options ? "options" : screen_text(27, 44, 13));
        if (seen.size() == 1) headless_press("o", t);
        if (seen.size() == 2) {
            EXPECT_EQ(setting_line(0), "Board colours........................classic");
            EXPECT_EQ(setting_line(1), "W A S D move too.........................off");
            EXPECT_EQ(setting_line(2), "Window size..........................largest");
            EXPECT_EQ(setting_line(3), "Whole multiples only.....................off");
            EXPECT_EQ(setting_color(0), COLOR_YELLOW);
            EXPECT_EQ(setting_color(1), COLOR_WHITE);
            EXPECT_EQ(screen_text(24, 27, 1), "\x10");
            headless_press("\x1b", t);
        }
        if (seen.size() == 3) headless_press("\x1b", t);
    });
    main_menu();
    EXPECT_EQ(seen, (std::vector<std::string>{"KELVARAN 1.02", "options", "KELVARAN 1.02"}));
    // Only looking changes nothing on disk.
    EXPECT_FALSE(fs::exists(file()));
}

// Each change is the run's at once and remembered at once; arrows go round both ways.
TEST_F(OptionsScreen, KeysChangeTheRunAndTheFile) {
    run({RIGHT, RIGHT, UP, RIGHT, UP, LEFT, UP, "\r", UP, LEFT, LEFT, DOWN, DOWN, DOWN, DOWN});
    // Palette classic -> deutan -> protan, the other rows from below, then the palette back twice.
    EXPECT_EQ(options.palette, "classic");
    EXPECT_EQ(board_palette.trail, find_board_palette("classic")->trail);
    EXPECT_TRUE(options.wasd);
    EXPECT_EQ(options.scale, 6);  // left of "largest"
    EXPECT_TRUE(options.integer_scale);
    EXPECT_EQ(headless_screen_request().scale, 6);
    EXPECT_TRUE(headless_screen_request().integer_scale);
    EXPECT_TRUE(same(remembered_options, RememberedOptions{"classic", true, 6, true}));
    EXPECT_EQ(read(), options_file_text(remembered_options));
    EXPECT_EQ(setting_line(1), "W A S D move too..........................on");
    EXPECT_EQ(setting_line(2), "Window size......................6 x 800x600");
    EXPECT_EQ(setting_color(0), COLOR_YELLOW);

    // A desktop that fits 3 x: the sizes go round from 3 to "largest".
    headless_set_window_scales(3);
    run({DOWN, DOWN, LEFT, LEFT, LEFT, UP, UP, LEFT});
    EXPECT_EQ(options.scale, 3);  // 6 (not offered here) -> 1 -> largest -> 3
    EXPECT_EQ(headless_screen_request().scale, 3);
    EXPECT_EQ(options.palette, "contrast");
    EXPECT_EQ(board_palette.trail, find_board_palette("contrast")->trail);
    EXPECT_EQ(setting_line(0), "Board colours.......................contrast");
    EXPECT_NE(read().find("palette = contrast\n"), std::string::npos);
}

// The page sizes its picture itself: the window's rows say so and take no change, but stay in
// their places, so keys recorded on one machine reach the same rows on another.
TEST_F(OptionsScreen, WithoutAWindowTheWindowRowsStayButChangeNothing) {
    headless_set_window_scales(0);
    run({DOWN, DOWN, "\r", DOWN, LEFT, DOWN, RIGHT});
    EXPECT_EQ(setting_line(2), "Window size.....................desktop only");
    EXPECT_EQ(setting_line(3), "Whole multiples only............desktop only");
    EXPECT_EQ(options.scale, 0);
    EXPECT_FALSE(options.integer_scale);
    EXPECT_EQ(options.palette, "deutan");
    EXPECT_EQ(read(), options_file_text(RememberedOptions{"deutan", false, 0, false}));
}

// A file that cannot be written is said on the screen; the run still takes the change.
TEST_F(OptionsScreen, ASaveThatFailsIsSaid) {
    fs::create_directories(base);
    std::ofstream(base / "config") << "a file, not a folder";
    run({DOWN, "\r"});
    EXPECT_TRUE(options.wasd);
    const std::string status = screen_row(52);
    EXPECT_NE(status.find("Not remembered: " + file().string() + ": "), std::string::npos) << status;
    EXPECT_EQ(screen_text_cell(52, static_cast<int>(status.find('N')) + 1).foreground, COLOR_RED);
}

// A run that changes options on a desktop verifies where no window is, and writes nothing there:
// the keys reach the same rows, and WASD, which changes what the game asks, is toggled alike.
TEST_F(OptionsScreen, ARunThroughTheOptionsVerifiesWithoutAWindow) {
    ScoreFolder scores;
    const fs::path recording = base / "run.krec";
    std::string error;
    ASSERT_TRUE(sys_record_run(recording.string(), GAME_VERSION, {}, error)) << error;
    int titles = 0;
    bool walked = false, chosen = false;
    headless_set_driver([&](HeadlessWait why) {
        const double now = headless_now();
        if (why == HeadlessWait::idle) {
            if (!walked) headless_hold(SC_D, now + 0.05, now + 1.0);
            if (!walked) headless_hold(SC_ESCAPE, now + 1.5, now + 1.7);
            walked = true;
        } else if (screen_text(27, 44, 13) == "KELVARAN 1.02") {
            headless_press(titles == 0 ? "o" : titles == 1 ? "\r" : "\x1b", now + 0.3);
            ++titles;
        } else if (screen_row(18).find("O     P     T     I     O     N     S") != std::string::npos) {
            if (std::exchange(chosen, true)) return;
            double t = now;
            for (const char* key : {DOWN, DOWN, DOWN, "\r", UP, UP, "\r", "\x1b"}) headless_press(key, t += 0.2);
        } else {
            headless_press("\r", now + 0.3);
        }
    });
    start_up();
    main_menu();
    journal_reset();
    EXPECT_TRUE(walked);
    EXPECT_TRUE(same(remembered_options, RememberedOptions{"classic", true, 0, true}));

    fs::remove(file());
    headless_reset(777);
    options = GameOptions{};
    const ReplayReport report = verify_recording("run.krec", file_bytes(recording));
    EXPECT_EQ(report.outcome, ReplayOutcome::as_recorded) << report.message;
    EXPECT_FALSE(fs::exists(file()));
}

}  // namespace

// The day's board in the game against the real server, on the test server's clock: the place and
// the line to share after a daily game, B on the title, days in a row over several days and
// Left/Right to the days before.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "base/options.h"
#include "base/settings.h"
#include "daily/board_screen.h"
#include "daily/daily_config.h"
#include "daily/daily_game.h"
#include "daily/daily_server.h"
#include "daily/device_screen.h"
#include "daily/share_line.h"
#include "daily_fixture.h"
#include "maze/daily_seeding.h"
#include "maze/game_state.h"
#include "platform/headless/headless.h"
#include "platform/journal/journal.h"
#include "score_fixtures.h"
#include "scores/name_entry.h"
#include "screen_reader.h"
#include "shell/main_menu.h"
#include "shell/options_screen.h"
#include "shell/start_up.h"

namespace {

bool row_has(int row, const char* text) { return screen_row(row).find(text) != std::string::npos; }
bool on_board() { return row_has(18, "T H E   D A Y ' S   B O A R D") && row_has(63, "Press Esc to return"); }

// What one visit to the board screen showed, row by row as a player reads it.
struct BoardSeen {
    std::string title, first, place, days, best, next, share;
};

BoardSeen read_board() {
    return {screen_row(21),
            screen_row(26),
            screen_row(47),
            screen_row(49),
            screen_row(51),
            screen_row(55),
            screen_row(59) + "|" + screen_row(60)};
}

class DailyBoardTest : public DailyFixture {
protected:
    void SetUp() override { start_daily(KELVARAN_HOOKED_SERVER_BINARY, {"--test-clock", "2027-01-02T12:00:00Z"}); }

    // The server again, its clock at noon of the date; the same port, so the config still holds.
    void on_day(const std::string& date) {
        server->stop();
        server->set_extra({"--test-clock", date + "T12:00:00Z"});
        server->start();
    }

    // A daily game by a player who never moves, Enter on every screen; on each board screen
    // `keys` gives the next key (Esc once it has none) after the board is read into `seen`.
    void play(std::function<void()> program, std::vector<std::string> keys = {}) {
        headless_reset(static_cast<uint64_t>(++games) * 7919);
        headless_set_driver([&](HeadlessWait why) {
            const double now = headless_now();
            if (why == HeadlessWait::idle) return;
            if (on_board()) {
                seen.push_back(read_board());
                const std::string key = keys.empty() ? "\x1b" : keys.front();
                if (!keys.empty()) keys.erase(keys.begin());
                return headless_press(key, now + 0.2);
            }
            if (row_has(36, "FINAL SCORE")) final_score = game.score;
            // The title: B once, then Esc, which ends the menu.
            if (row_has(37, "ENTER.......................Play"))
                return headless_press(titles++ == 0 ? "b" : "\x1b", now + 0.2);
            headless_press("\r", now + 0.2);
        });
        start_up();
        seen.clear();
        titles = 0;
        program();
    }

    std::vector<BoardSeen> seen;
    uint32_t final_score = 0;
    int games = 0;
    int titles = 0;
};

TEST_F(DailyBoardTest, AfterADailyGameTheBoardShowsThePlaceAndTheLineToShareIsOnTheClipboard) {
    play(daily_game, {"\xFF\x4B", "\xFF\x4B"});
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_NE(seen[2].title.find("The maze of 2026-12-31"), std::string::npos) << "Left goes back across the year";
    const BoardSeen& board = seen[0];
    const nlohmann::json entry = server->board("2027-01-02")["entries"][0];
    const std::string score = std::to_string(final_score), level = std::to_string(entry["level"].get<int>());
    EXPECT_EQ(entry["score"], final_score);
    EXPECT_NE(board.title.find("Today's maze, 2027-01-02"), std::string::npos) << board.title;
    EXPECT_NE(board.first.find("1       Tester"), std::string::npos) << board.first;
    EXPECT_NE(board.place.find("Your place: 1st of 1, level " + level + ", " + score + " points."), std::string::npos)
        << board.place;
    EXPECT_NE(board.days.find("Days in a row: 1"), std::string::npos) << board.days;
    EXPECT_NE(board.next.find("The next maze in 12 h 0 min."), std::string::npos) << board.next;
    const std::string run = server->url() + "/?replay=" + entry["recording"].get<std::string>();
    EXPECT_EQ(headless_shared_text(), "Kelvaran daily 2027-01-02 \xC2\xB7 level " + level + " \xC2\xB7 " +
                                          grouped_number(final_score) + " points \xC2\xB7 1st of 1 \xC2\xB7 " + run);
    // The grid has no UTF-8: the dots are code page 437's, and the link has a row of its own.
    EXPECT_NE(board.share.find("\xFA 1st of 1 "), std::string::npos) << board.share;
    EXPECT_GT(board.share.find(run), board.share.find('|')) << board.share;
}

// Numbers as the line to share writes them.
TEST(ShareLine, NumbersAreGroupedAndPlacesAreOrdinals) {
    const std::pair<uint64_t, const char*> groups[] = {{0, "0"}, {999, "999"}, {1490, "1,490"}, {1234567, "1,234,567"}};
    for (const auto& [value, text] : groups) EXPECT_EQ(grouped_number(value), text);
    const std::pair<uint64_t, const char*> places[] = {{1, "1st"},     {2, "2nd"},     {3, "3rd"},    {4, "4th"},
                                                       {11, "11th"},   {12, "12th"},   {13, "13th"},  {21, "21st"},
                                                       {102, "102nd"}, {111, "111th"}, {212, "212th"}};
    for (const auto& [value, text] : places) EXPECT_EQ(ordinal(value), text);
}

// Three days in a row count three; the day after a missed one counts none, and keeps the longest.
// Left walks back to the missed day, Right forward again, and never past today.
TEST_F(DailyBoardTest, DaysInARowCountOverThreeDaysAndBreakOnAMissedOne) {
    for (const char* day : {"2027-01-02", "2027-01-03", "2027-01-04"}) {
        on_day(day);
        play(daily_game);
    }
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0].days.find("Days in a row: 3     Longest: 3     Days played: 3"), std::string::npos)
        << seen[0].days;

    on_day("2027-01-06");
    play(main_menu, {"\xFF\x4B", "\xFF\x4B", "\xFF\x4D", "\xFF\x4D", "\xFF\x4D"});
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_NE(seen[0].title.find("Today's maze, 2027-01-06"), std::string::npos) << seen[0].title;
    EXPECT_NE(seen[0].place.find("You have no ranked run on this day."), std::string::npos) << seen[0].place;
    EXPECT_NE(seen[0].days.find("Days in a row: 0     Longest: 3     Days played: 3"), std::string::npos)
        << seen[0].days;
    EXPECT_NE(seen[0].best.find("Your best run: "), std::string::npos) << seen[0].best;
    EXPECT_NE(seen[1].title.find("The maze of 2027-01-05"), std::string::npos) << seen[1].title;
    EXPECT_NE(seen[1].first.find("No verified runs on this day yet."), std::string::npos) << seen[1].first;
    EXPECT_NE(seen[2].title.find("The maze of 2027-01-04"), std::string::npos) << seen[2].title;
    EXPECT_NE(seen[2].place.find("Your place: 1st of 1"), std::string::npos) << seen[2].place;
    EXPECT_NE(seen[4].title.find("Today's maze, 2027-01-06"), std::string::npos) << seen[4].title;
    EXPECT_NE(seen[5].title.find("Today's maze, 2027-01-06"), std::string::npos) << "Right stops at today";
    EXPECT_EQ(headless_shared_text(), "") << "only the board after a daily game offers the line";
}

// With no server known, or the server gone, the board says so and still leaves by Esc.
TEST_F(DailyBoardTest, WithoutAServerTheBoardSaysWhy) {
    server->stop();
    play([] { board_screen("", false); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(screen_row(34).find("The board cannot be had:"), std::string::npos) << screen_row(34);
    ASSERT_TRUE(save_daily_config({}));
    play([] { board_screen("", false); });
    EXPECT_NE(screen_row(34).find("No daily server is known"), std::string::npos) << screen_row(34);
}

// One step of a screen script: when `row` shows `text`, `read` looks and `keys` are typed.
struct Step {
    int row;
    std::string text;
    std::string keys;
    std::function<void()> read = nullptr;
};

// Runs `program` with the steps played in order; a wait that no step answers ends the script.
void run_steps(const std::function<void()>& program, std::vector<Step> steps) {
    headless_reset(99);
    headless_set_driver([&steps](HeadlessWait why) {
        if (why == HeadlessWait::idle) return;
        if (steps.empty() || !row_has(steps.front().row, steps.front().text.c_str())) return;
        const Step step = steps.front();
        steps.erase(steps.begin());
        if (step.read) step.read();
        headless_type(step.keys, headless_now() + 0.2);
    });
    start_up();
    program();
    EXPECT_TRUE(steps.empty()) << "the script stopped before: " << steps.front().text;
}

std::string trimmed(std::string text) {
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// The code one device shows makes another the same player, from desktop to page and back (the
// page runs this same game; here each device is a configuration folder of its own). A device
// told to forget its player drops the token, and the server no longer takes it.
TEST_F(DailyBoardTest, ACodeFromOneDeviceMakesAnotherTheSamePlayerBothWays) {
    const std::filesystem::path desktop = scores->root() / "config", page = scores->root() / "page";
    play(daily_game);
    const std::string desktop_token = load_daily_config().tokens.at(server->url());

    const auto code_from = [&](const std::filesystem::path& device) {
        ::setenv("XDG_CONFIG_HOME", device.c_str(), 1);
        std::string code;
        run_steps(options_screen, {{18, "O     P     T     I", "d"},
                                   {53, "E  enter the code", "\x1b", [&] { code = trimmed(screen_row(36)); }},
                                   {18, "O     P     T     I", "\x1b"}});
        return code;
    };
    const auto enter_code = [&](const std::filesystem::path& device, const std::string& code) {
        ::setenv("XDG_CONFIG_HOME", device.c_str(), 1);
        std::string said;
        run_steps(options_screen, {{18, "O     P     T     I", "d"},
                                   {53, "E  enter the code", "e"},
                                   {33, "Type the code", code + "\r"},
                                   {45, "plays as", "\x1b", [&] { said = trimmed(screen_row(45)); }},
                                   {18, "O     P     T     I", "\x1b"}});
        return said;
    };

    const std::string code = code_from(desktop);
    ASSERT_EQ(code.size(), 9u) << code;
    ::setenv("XDG_CONFIG_HOME", page.c_str(), 1);
    DailyConfig fresh;
    fresh.server = server->url();
    ASSERT_TRUE(save_daily_config(fresh));
    EXPECT_EQ(enter_code(page, code), "This device now plays as Tester.");
    const DailyConfig joined = load_daily_config();
    EXPECT_EQ(joined.board_name, "Tester");
    const std::string page_token = joined.tokens.at(server->url());
    EXPECT_NE(page_token, desktop_token) << "each device has a token of its own";
    DayPlaces places;
    ASSERT_EQ(fetch_places(server->url(), page_token, "", places).reply, ServerReply::done);
    EXPECT_TRUE(places.has_me) << "the page sees the desktop's run as its own";
    EXPECT_EQ(places.me.rank, 1u);

    // Back the other way, to a desktop that forgot its player: the page's code makes it Tester again.
    ::setenv("XDG_CONFIG_HOME", desktop.c_str(), 1);
    run_steps(device_screen, {{55, "F  forget", "f"}, {45, "(y/n?)", "y"}, {45, "Forgotten", "\x1b"}});
    EXPECT_EQ(load_daily_config().tokens.count(server->url()), 0u);
    EXPECT_EQ(fetch_places(server->url(), desktop_token, "", places).status, 401) << "the old token stops working";
    EXPECT_EQ(enter_code(desktop, code_from(page)), "This device now plays as Tester.");
    ASSERT_EQ(fetch_places(server->url(), load_daily_config().tokens.at(server->url()), "", places).reply,
              ServerReply::done);
    EXPECT_TRUE(places.has_me);
}

}  // namespace

// The daily maze without a server: the day's levels, their recordings, and what the player meets
// when the server cannot be reached. The tests against the real server are beside the server.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/keys.h"
#include "base/options.h"
#include "base/version.h"
#include "daily/daily_config.h"
#include "daily/kept_runs.h"
#include "daily_fixture.h"
#include "flow/run_game.h"
#include "maze/daily_seeding.h"
#include "maze/game_state.h"
#include "maze/maze_generator.h"
#include "platform/headless/headless.h"
#include "platform/journal/journal.h"
#include "platform/journal/recording_format.h"
#include "score_fixtures.h"
#include "scores/name_entry.h"
#include "scores/score_table.h"
#include "screen_reader.h"
#include "shell/main_menu.h"
#include "shell/play_back.h"
#include "shell/start_up.h"

namespace {

constexpr uint64_t DAY_SEED = 0x1234567890ABCDEFull;

bool row_has(int row, const char* text) { return screen_row(row).find(text) != std::string::npos; }

// A loopback socket on a port of its own; its port.
int bound_socket(int& fd) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.sin_port);
}

// A loopback port nobody listens on: the server is down.
int closed_port() {
    int fd = -1;
    const int port = bound_socket(fd);
    ::close(fd);
    return port;
}

// A server that takes connections and never answers, until `fd` is closed.
int silent_port(int& fd) {
    const int port = bound_socket(fd);
    ::listen(fd, 8);
    return port;
}

struct MazeSeen {
    std::vector<uint8_t> cells;
    int entrance_x, entrance_y, exit_x, exit_y, poison_count;
    std::vector<int> pellets;
    bool operator==(const MazeSeen&) const = default;
};

MazeSeen maze_seen() {
    MazeSeen seen{std::vector<uint8_t>(std::begin(game.grid.cells), std::end(game.grid.cells)),
                  game.entrance_x,
                  game.entrance_y,
                  game.exit_x,
                  game.exit_y,
                  game.poison_count,
                  {}};
    for (int j = 0; j < game.poison_count; ++j)
        seen.pellets.insert(seen.pellets.end(), {game.poison[j].x, game.poison[j].y});
    for (const BonusPellet& b : game.bonus) seen.pellets.insert(seen.pellets.end(), {b.x, b.y});
    return seen;
}

// A level's maze after `draws_before` draws of the game's own randomness.
MazeSeen daily_level(uint64_t run_seed, int draws_before, int level) {
    headless_reset(run_seed);
    for (int i = 0; i < draws_before; ++i) sys_random();
    daily_seeding = {true, DAY_SEED};
    game.level = static_cast<uint16_t>(level);
    const uint64_t draws = sys_random_draws();
    generate_maze();
    EXPECT_EQ(sys_random_draws(), draws) << "the day's maze takes nothing from the game's own draws";
    daily_seeding = {};
    return maze_seen();
}

class DailyGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        scores.emplace();
        config_home = scores->root() / "config";
        ::setenv("XDG_CONFIG_HOME", config_home.c_str(), 1);
        std::memset(last_name, 0, sizeof last_name);
    }
    void TearDown() override {
        forget_daily_game_state();
        scores.reset();
    }

    ReplayReport check(const std::filesystem::path& file) {
        headless_reset(777);
        std::memset(last_name, 0, sizeof last_name);
        daily_seeding = {};
        const std::vector<uint8_t> bytes = file_bytes(file);
        return verify_recording(file.filename().string(), bytes);
    }

    std::optional<ScoreFolder> scores;
    std::filesystem::path config_home;
};

TEST_F(DailyGameTest, EachLevelsMazeComesFromTheDaySeedAndTheLevelAlone) {
    for (int level : {1, 2, 9}) {
        const MazeSeen first = daily_level(5, 0, level);
        EXPECT_EQ(daily_level(77, 1234, level), first) << "level " << level;
        EXPECT_NE(daily_level(5, 0, level + 1), first) << "level " << level;
    }
    // A lost life brings the level's next maze, the same next one whatever came before.
    const auto second_maze = [](uint64_t run_seed, int draws_before) {
        headless_reset(run_seed);
        for (int i = 0; i < draws_before; ++i) sys_random();
        daily_seeding = {true, DAY_SEED};
        game.level = 3;
        generate_maze();
        const MazeSeen first = maze_seen();
        generate_maze();
        daily_seeding = {};
        return std::make_pair(first, maze_seen());
    };
    const auto [first, second] = second_maze(5, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(second_maze(77, 99), std::make_pair(first, second));
    // The same level of another day is another maze.
    const MazeSeen today = daily_level(5, 0, 1);
    headless_reset(5);
    daily_seeding = {true, DAY_SEED + 1};
    game.level = 1;
    generate_maze();
    daily_seeding = {};
    EXPECT_NE(maze_seen(), today);
}

// Enter through the screens; Esc held in the first attempt ends the game (Yes, when a daily game asks).
void quit_in_the_first_attempt(HeadlessWait why) {
    const double now = headless_now();
    if (why == HeadlessWait::idle) return headless_set_held(SC_ESCAPE, true);
    if (row_has(72, "Leave the")) {
        headless_set_held(SC_ESCAPE, false);
        return headless_press("y", now + 0.3);
    }
    headless_press("\r", now + 0.3);
}

TEST_F(DailyGameTest, ADailyGamesRecordingReplaysOnItsDaySeedAndAnOldOneStillDoes) {
    options.seed_given = true;
    options.seed = 42;
    headless_reset(42);
    headless_set_driver(quit_in_the_first_attempt);
    start_up();
    daily_seeding = {true, DAY_SEED};
    run_game();
    EXPECT_FALSE(daily_seeding.on) << "the next game from the title is the player's own";
    const MazeSeen played = maze_seen();
    const std::filesystem::path last_game = scores->dir() / "last-game.krec";

    const ReplayReport report = check(last_game);
    EXPECT_EQ(report.outcome, ReplayOutcome::as_recorded) << report.message;
    EXPECT_TRUE(report.daily);
    EXPECT_EQ(report.day_seed, DAY_SEED);
    EXPECT_EQ(report.seed, 42u) << "the player's own randomness is the run's";
    EXPECT_EQ(maze_seen(), played);

    // A normal game records no daily mark: its recording reads as one of format 1 did.
    headless_reset(42);
    headless_set_driver(quit_in_the_first_attempt);
    start_up();
    run_game();
    std::vector<uint8_t> bytes = file_bytes(last_game);
    const ReplayReport normal = check(last_game);
    EXPECT_EQ(normal.outcome, ReplayOutcome::as_recorded) << normal.message;
    EXPECT_FALSE(normal.daily);
    // Format 3's header says more than format 1's, so its bytes are not a format 1 file: they are
    // refused as such (the corpus of format 1 recordings still verifies).
    bytes[sizeof RECORDING_MAGIC] = 1;
    write_bytes(last_game, bytes);
    EXPECT_EQ(check(last_game).outcome, ReplayOutcome::refused);
}

// Daily games recorded before the game-over screen came after the game's end hold that screen
// (here its Enter) before the end: the board still replays them as one whole game.
TEST_F(DailyGameTest, AnOlderDailyRecordingHoldingItsGameOverScreenStillVerifies) {
    const ReplayReport report =
        check(std::filesystem::path(KELVARAN_SOURCE_DIR) / "tests/data/recordings/daily-game-over-inside.krec");
    EXPECT_EQ(report.outcome, ReplayOutcome::as_recorded) << report.message;
    EXPECT_TRUE(report.daily);
    EXPECT_EQ(report.day_seed, DAY_SEED);
    EXPECT_EQ(report.games, 1u);
    EXPECT_EQ(report.last_level, 1u);
}

// The title, D, the board name typed once, the server down: one line and a normal game offered,
// declined with Esc; then Esc on the title. Recorded as --record does.
struct DownServerScript {
    int titles = 0, names = 0, offers = 0;
    std::string offer_line;
    void operator()(HeadlessWait) {
        const double now = headless_now();
        if (row_has(27, "KELVARAN ")) {
            headless_press(titles++ == 0 ? "d" : "\x1b", now + 0.3);
        } else if (row_has(40, "Your name on the board:")) {
            ++names;
            headless_type("  Ann Lee \r", now + 0.3);
        } else if (row_has(40, "normal game")) {
            ++offers;
            offer_line = screen_row(36);
            headless_press("\x1b", now + 0.3);
        } else {
            headless_press("\r", now + 0.3);
        }
    }
};

// A server down, and one that never answers until the player stops waiting with Esc.
TEST_F(DailyGameTest, WithNoAnswerTheGameSaysWhyAndTheRunStillReplaysWithoutTheServer) {
    int silent = -1;
    const struct {
        int port;
        bool stop;
        const char* says;
    } cases[] = {{closed_port(), false, "No daily maze today: no answer from the server"},
                 {silent_port(silent), true, "No daily maze today: you stopped waiting for the server"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        const std::string server = "http://127.0.0.1:" + std::to_string(c.port);
        DailyConfig config;
        config.server = server;
        ASSERT_TRUE(save_daily_config(config));
        const std::filesystem::path recording = scores->root() / "run.krec";
        headless_reset(9);
        DownServerScript script;
        headless_set_driver([&script](HeadlessWait why) { script(why); });
        std::string waiting_said;
        headless_set_network_wait([&] {
            waiting_said = screen_row(34) + "|" + screen_row(38);
            return c.stop;
        });
        std::string error;
        ASSERT_TRUE(sys_record_run(recording.string(), GAME_VERSION, {}, error)) << error;
        start_up();
        main_menu();
        journal_reset();
        EXPECT_EQ(script.names, 1);
        EXPECT_EQ(script.offers, 1);
        EXPECT_NE(script.offer_line.find(c.says), std::string::npos) << script.offer_line;
        if (c.stop) {
            EXPECT_NE(waiting_said.find("Asking " + server), std::string::npos) << waiting_said;
            EXPECT_NE(waiting_said.find("Esc stops waiting."), std::string::npos) << waiting_said;
        }
        const DailyConfig kept = load_daily_config();
        EXPECT_EQ(kept.board_name, "Ann Lee");
        EXPECT_EQ(kept.server, server);
        EXPECT_TRUE(kept.tokens.empty());

        // The replay gets the server's (lack of) answer from the recording, and the name from the file as it was read.
        const ReplayReport report = check(recording);
        EXPECT_EQ(report.outcome, ReplayOutcome::as_recorded) << report.message;
    }
    ::close(silent);
}

TEST_F(DailyGameTest, SubmitNeedsTheTicketBesideTheRecordingAndKeepsTheRunWhenTheServerIsDown) {
    const std::filesystem::path run = scores->root() / "run.krec";
    write_bytes(run, {1, 2, 3});
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(submit_run(run.string(), ""), 1);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("no ticket kept at"), std::string::npos);

    const std::string server = "http://127.0.0.1:" + std::to_string(closed_port());
    DailyConfig config;
    config.server = server;
    config.tokens[server] = std::string(32, 'a');
    ASSERT_TRUE(save_daily_config(config));
    const std::string ticket_cases[] = {R"({"server":")" + server + R"(","ticket":"../../x"})", "not json",
                                        R"({"server":")" + server + R"(","ticket":"t1","date":"2026-12-22"})"};
    const char* says[] = {"is damaged", "cannot be read", "is kept for later: no answer from the server"};
    for (std::size_t i = 0; i < std::size(ticket_cases); ++i) {
        std::ofstream(scores->root() / "run.json") << ticket_cases[i];
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(submit_run(run.string(), ""), 1);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(says[i]), std::string::npos) << err;
    }
    EXPECT_TRUE(std::filesystem::exists(run));
}

// daily.json and a kept run's ticket come out as the game has always written them (a player's file
// and one a run kept by an older release are read the same way), and a hand-edited daily.json is
// taken only as far as it is sound.
TEST_F(DailyGameTest, TheDailyFilesAreWrittenAsBeforeAndReadOnlyWhenSound) {
    const std::filesystem::path file = config_home / "kelvaran" / "daily.json";
    const auto text_of = [](const std::filesystem::path& path) {
        const std::vector<uint8_t> bytes = file_bytes(path);
        return std::string(bytes.begin(), bytes.end());
    };
    const std::string a_token(16, 'a'), b_token(32, 'b');
    DailyConfig config;
    config.server = "http://x/\x1f";
    config.board_name = "Ann \"Lee\"\xFF";
    config.tokens = {{"http://b", b_token}, {"http://a", a_token}};
    ASSERT_TRUE(save_daily_config(config));
    EXPECT_EQ(text_of(file),
              "{\n  \"name\": \"Ann \\\"Lee\\\"\xEF\xBF\xBD\",\n  \"server\": \"http://x/\\u001f\",\n"
              "  \"tokens\": {\n    \"http://a\": \"" +
                  a_token + "\",\n    \"http://b\": \"" + b_token + "\"\n  }\n}\n");
    const DailyConfig loaded = load_daily_config();
    EXPECT_EQ(loaded.server, config.server);
    EXPECT_EQ(loaded.board_name, "Ann \"Lee\"\xEF\xBF\xBD");
    EXPECT_EQ(loaded.tokens, config.tokens);
    ASSERT_TRUE(save_daily_config(DailyConfig{}));
    EXPECT_EQ(text_of(file), "{\n  \"name\": \"\",\n  \"server\": \"\",\n  \"tokens\": {}\n}\n");

    struct Case {
        std::string text, server;
        std::size_t tokens;
    };
    const Case cases[] = {
        {R"({"server":"a","server":"b"})", "b", 0},
        {"\xEF\xBB\xBF{\"server\":\"a\"}\n", "a", 0},
        {"{\"server\":\"a\xFF\"}", "", 0},
        {R"({"server":"a"} {})", "", 0},
        {R"({"server":"a","tokens":{"s":")" + a_token + R"(","s":5}})", "a", 0},
        {R"({"server":"a","tokens":{"s":5,"s":")" + a_token + R"("}})", "a", 1},
        {R"({"server":"a","x":)" + std::string(1000, '[') + std::string(1000, ']') + "}", "a", 0},
    };
    for (const Case& c : cases) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
        const DailyConfig read = load_daily_config();
        EXPECT_EQ(read.server, c.server) << c.text;
        EXPECT_EQ(read.tokens.size(), c.tokens) << c.text;
    }

    // A kept run whose server is down: its ticket is written again with the answer that kept it.
    const std::string server = "http://127.0.0.1:" + std::to_string(closed_port());
    config = {};
    config.server = server;
    config.tokens[server] = a_token;
    ASSERT_TRUE(save_daily_config(config));
    const std::filesystem::path kept_dir = kept_runs_dir();
    std::filesystem::create_directories(kept_dir);
    write_bytes(kept_dir / "t1.krec", {1, 2, 3});
    std::ofstream(kept_dir / "t1.json") << R"({"ticket":"t1","server":")" + server + R"(","date":"2026-12-22"})";
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(submit_run((kept_dir / "t1.krec").string(), ""), 1);
    ::testing::internal::GetCapturedStderr();
    const std::string ticket = text_of(kept_dir / "t1.json");
    const std::string answer = nlohmann::json::parse(ticket, nullptr, false).value("answer", "");
    EXPECT_FALSE(answer.empty()) << ticket;
    EXPECT_EQ(ticket, R"({"answer":)" + nlohmann::json(answer).dump() +
                          R"(,"date":"2026-12-22","ranked":false,"server":")" + server +
                          R"(","set_aside":false,"ticket":"t1"})");
}

// Three runs kept for a server that takes connections and never answers: the screen is up before
// the first request, Esc in its wait leaves every run kept, and nothing waits for a key after.
TEST_F(DailyGameTest, KeptRunsForASilentServerAreSentOnTheirOwnScreenAndEscLeavesThemKept) {
    int silent = -1;
    const std::string server = "http://127.0.0.1:" + std::to_string(silent_port(silent));
    DailyConfig config;
    config.server = server;
    config.tokens[server] = std::string(32, 'a');
    ASSERT_TRUE(save_daily_config(config));
    const std::filesystem::path dir = scores->dir() / "daily-runs";
    std::filesystem::create_directories(dir);
    for (const char* ticket : {"t1", "t2", "t3"}) {
        write_bytes(dir / (std::string(ticket) + ".krec"), {1, 2, 3});
        std::ofstream(dir / (std::string(ticket) + ".json"))
            << nlohmann::json{{"server", server}, {"ticket", ticket}, {"date", "2026-12-22"}, {"ranked", true}};
    }
    headless_reset(3);
    std::vector<std::string> waits;
    headless_set_network_wait([&] {
        waits.push_back(screen_row(34) + "|" + screen_row(36));
        return true;
    });
    start_up();
    kept_runs_screen();
    ::close(silent);
    ASSERT_EQ(waits.size(), 1u) << "the others are left for later";
    EXPECT_NE(waits[0].find("Sending the daily runs kept for the server."), std::string::npos) << waits[0];
    EXPECT_NE(waits[0].find("The ranked run of 2026-12-22: sending..."), std::string::npos) << waits[0];
    int left = 0;
    for (int row = 36; row <= 40; ++row) left += row_has(row, "The ranked run of 2026-12-22 is left for later.");
    EXPECT_EQ(left, 3);
    for (const char* name : {"t1.krec", "t1.json", "t2.krec", "t2.json", "t3.krec", "t3.json"})
        EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
}

}  // namespace

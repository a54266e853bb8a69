// The daily game against the real server on a loopback port: a game to game over sent and ranked,
// a second one the same day practice, a run kept while the server is down and sent at the next
// start, --submit of an altered or other-seed recording refused, and the player's token kept out
// of a whole-run recording.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/keys.h"
#include "base/options.h"
#include "base/settings.h"
#include "base/version.h"
#include "daily/daily_config.h"
#include "daily/daily_game.h"
#include "daily/kept_runs.h"
#include "daily/player_token.h"
#include "flow/run_game.h"
#include "maze/daily_seeding.h"
#include "maze/game_state.h"
#include "platform/headless/headless.h"
#include "platform/journal/journal.h"
#include "platform/journal/recording_format.h"
#include "score_fixtures.h"
#include "scores/name_entry.h"
#include "screen_reader.h"
#include "shell/main_menu.h"
#include "shell/play_back.h"
#include "shell/start_up.h"

namespace {

// "" when this build has no server (its libraries are not installed): the tests say so as a skip.
constexpr const char* SERVER_BINARY = KELVARAN_SERVER_BINARY;

// kelvaran-server in a child process, on a port it picks the first time and keeps after.
class LoopbackServer {
public:
    explicit LoopbackServer(std::filesystem::path data) : data_(std::move(data)) {}
    ~LoopbackServer() { stop(); }

    void start() {
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        const std::string listen = "127.0.0.1:" + std::to_string(port_);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            // The tests' games run on a virtual clock: their play time says nothing of real time.
            ::execl(SERVER_BINARY, SERVER_BINARY, "--listen", listen.c_str(), "--data", data_.c_str(), "--web",
                    data_.c_str(), "--time-slack", "86400", "--rate", "0", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        std::FILE* lines = ::fdopen(out[0], "r");
        char line[256] = "";
        ASSERT_NE(std::fgets(line, sizeof line, lines), nullptr) << "the server did not start";
        std::fclose(lines);
        const char* at = std::strstr(line, "http://127.0.0.1:");
        ASSERT_NE(at, nullptr) << line;
        port_ = std::atoi(at + std::strlen("http://127.0.0.1:"));
    }

    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

    nlohmann::json board(const std::string& date) const {
        HttpRequest request;
        request.url = url() + "/api/board?date=" + date;
        const HttpAnswer answer = sys_http(request);
        EXPECT_EQ(answer.status, 200) << answer.body;
        return nlohmann::json::parse(answer.body, nullptr, false);
    }

private:
    std::filesystem::path data_;
    int port_ = 0;
    pid_t pid_ = -1;
};

bool row_has(int row, const char* text) { return screen_row(row).find(text) != std::string::npos; }

// Plays a daily game as a player who never moves (the pellets end it) and presses Enter on every
// screen; notes what the screens said. `at_game_over` runs once, as the game-over screen shows.
struct DailyScript {
    std::string before, after, board_line;
    uint32_t final_score = 0;
    std::function<void()> at_game_over;

    void operator()(HeadlessWait why) {
        const double now = headless_now();
        if (why == HeadlessWait::idle) return;
        if (row_has(30, "T H E   D A I L Y")) {
            if (row_has(41, "Press Enter to start")) before = screen_row(37);
            if (row_has(42, "Press Enter to continue")) {
                after = screen_row(34) + "|" + screen_row(36);
                board_line = screen_row(38);
            }
        }
        if (row_has(36, "FINAL SCORE")) {
            final_score = game.score;
            if (at_game_over) std::exchange(at_game_over, nullptr)();
        }
        headless_press("\r", now + 0.2);
    }
};

class DailyServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!*SERVER_BINARY)
            GTEST_SKIP() << "kelvaran-server is not built here: its libraries are not installed "
                            "(KELVARAN_SERVER_PACKAGES in tools/setup.sh)";
        // The server replays with the players' five minutes an attempt.
        attempt_limit_seconds = 300.0;
        scores.emplace();
        ::setenv("XDG_CONFIG_HOME", (scores->root() / "config").c_str(), 1);
        std::memset(last_name, 0, sizeof last_name);
        server.emplace(scores->root() / "server");
        std::filesystem::create_directories(scores->root() / "server");
        server->start();
        DailyConfig config;
        config.server = server->url();
        config.board_name = "Tester";
        ASSERT_TRUE(save_daily_config(config));
    }
    void TearDown() override {
        server.reset();
        journal_reset();
        headless_reset();
        daily_seeding = {};
        options = GameOptions{};
        ::unsetenv("XDG_CONFIG_HOME");
        scores.reset();
    }

    DailyScript play_daily(std::function<void()> at_game_over = nullptr) {
        headless_reset(static_cast<uint64_t>(++games) * 7919);
        DailyScript script;
        script.at_game_over = std::move(at_game_over);
        headless_set_driver([&script](HeadlessWait why) { script(why); });
        start_up();
        daily_game();
        return script;
    }

    std::filesystem::path kept_dir() const { return scores->dir() / "daily-runs"; }
    std::vector<std::filesystem::path> kept(const char* extension) const {
        std::vector<std::filesystem::path> found;
        if (std::filesystem::exists(kept_dir()))
            for (const auto& entry : std::filesystem::directory_iterator(kept_dir()))
                if (entry.path().extension() == extension) found.push_back(entry.path());
        return found;
    }
    std::string today() const {
        HttpRequest request;
        request.url = server->url() + "/api/daily";
        return nlohmann::json::parse(sys_http(request).body)["date"].get<std::string>();
    }

    std::optional<ScoreFolder> scores;
    std::optional<LoopbackServer> server;
    int games = 0;
};

TEST_F(DailyServerTest, ADailyGameIsRankedWithTheScoreItShowedAndASecondOneIsPractice) {
    // A token the server never gave (its data started afresh): the game joins again, once.
    DailyConfig config = load_daily_config();
    config.tokens[server->url()] = std::string(32, '0');
    ASSERT_TRUE(save_daily_config(config));
    const DailyScript first = play_daily();
    EXPECT_NE(first.before.find("your ranked run of the day"), std::string::npos) << first.before;
    EXPECT_NE(first.after.find("ranked number 1 on the day's board"), std::string::npos) << first.after;
    EXPECT_NE(first.board_line.find(server->url() + "/board/"), std::string::npos) << first.board_line;
    const nlohmann::json board = server->board(today());
    ASSERT_EQ(board["entries"].size(), 1u) << board.dump();
    EXPECT_EQ(board["entries"][0]["name"], "Tester");
    EXPECT_EQ(board["entries"][0]["score"], first.final_score);
    EXPECT_EQ(board["entries"][0]["rank"], 1);

    const DailyScript second = play_daily();
    EXPECT_NE(second.before.find("A practice run"), std::string::npos) << second.before;
    EXPECT_NE(second.after.find("a practice run, not ranked"), std::string::npos) << second.after;
    EXPECT_EQ(server->board(today())["entries"].size(), 1u);
    EXPECT_TRUE(kept(".krec").empty());
}

TEST_F(DailyServerTest, ARunKeptWhileTheServerIsDownIsSentAtTheNextStartAndRanked) {
    const DailyScript played = play_daily([this] { server->stop(); });
    EXPECT_NE(played.after.find("could not be sent"), std::string::npos) << played.after;
    EXPECT_NE(played.after.find("It is kept"), std::string::npos) << played.after;
    ASSERT_EQ(kept(".krec").size(), 1u);
    ASSERT_EQ(kept(".json").size(), 1u);

    server->start();
    ::testing::internal::CaptureStdout();
    send_kept_runs();
    const std::string said = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("ranked number 1"), std::string::npos) << said;
    EXPECT_TRUE(kept(".krec").empty());
    EXPECT_TRUE(kept(".json").empty());
    const nlohmann::json board = server->board(today());
    ASSERT_EQ(board["entries"].size(), 1u) << board.dump();
    EXPECT_EQ(board["entries"][0]["score"], played.final_score);
}

TEST_F(DailyServerTest, SubmitOfAnAlteredOrOtherSeedRecordingIsRefusedWithTheServersReason) {
    play_daily([this] { server->stop(); });
    ASSERT_EQ(kept(".krec").size(), 1u);
    const std::filesystem::path run = kept(".krec")[0], ticket = kept(".json")[0];
    server->start();

    // The same ticket beside a damaged copy, and beside a normal game's recording.
    const std::filesystem::path altered = scores->root() / "altered.krec", other = scores->root() / "other.krec";
    std::vector<uint8_t> bytes = file_bytes(run);
    bytes[bytes.size() / 2] ^= 0x20;
    write_bytes(altered, bytes);
    headless_reset(31337);
    headless_set_driver([](HeadlessWait why) {
        if (why == HeadlessWait::idle) return headless_set_held(SC_ESCAPE, true);
        headless_press("\r", headless_now() + 0.2);
    });
    start_up();
    run_game();
    std::filesystem::copy_file(scores->dir() / "last-game.krec", other);
    const std::pair<std::filesystem::path, const char*> cases[] = {{altered, "damaged"}, {other, "maze"}};
    for (const auto& [file, reason] : cases) {
        std::filesystem::copy_file(ticket, std::filesystem::path(file).replace_extension(".json"));
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(submit_run(file.string(), server->url()), 1) << file;
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("was refused: "), std::string::npos) << said;
        EXPECT_NE(said.find(reason), std::string::npos) << said;
        EXPECT_EQ(server->board(today())["entries"].size(), 0u) << said;
    }
    EXPECT_TRUE(std::filesystem::exists(run)) << "a refusal of other files leaves the kept run";
}

// The token comes in twice in a run: the server's answer to a new player, and the settings file
// the next daily game reads. The recording keeps zeros for both and still replays as it was.
TEST_F(DailyServerTest, AWholeRunRecordingKeepsZerosForThePlayersTokenAndStillReplays) {
    const std::filesystem::path recording = scores->root() / "run.krec";
    headless_reset(4242);
    DailyScript script;
    int titles = 0;
    headless_set_driver([&](HeadlessWait why) {
        if (why != HeadlessWait::idle && row_has(27, "KELVARAN "))
            return headless_press(titles++ < 2 ? "d" : "\x1b", headless_now() + 0.3);
        script(why);
    });
    std::string error;
    ASSERT_TRUE(sys_record_run(recording.string(), GAME_VERSION, {}, error)) << error;
    start_up();
    main_menu();
    journal_reset();
    EXPECT_EQ(titles, 3);
    const std::string token = load_daily_config().tokens[server->url()];
    ASSERT_TRUE(is_player_token(token)) << token;
    EXPECT_NE(script.before.find("A practice run"), std::string::npos) << "the second game used the kept token";

    const std::vector<uint8_t> bytes = file_bytes(recording);
    RecordingFile file;
    ASSERT_TRUE(parse_recording(bytes.data(), bytes.size(), file, error)) << error;
    RecordingCursor cursor{&file};
    JournalRecord r;
    int zeros = 0;
    while (next_record(cursor, r)) {
        EXPECT_EQ(r.text.find(token), std::string::npos) << "the token is in a record: " << r.text;
        zeros += r.text.find('"' + std::string(token.size(), '0') + '"') != std::string::npos;
    }
    EXPECT_GE(zeros, 2) << "the answer to a new player and the settings file read";

    headless_reset(777);
    std::memset(last_name, 0, sizeof last_name);
    daily_seeding = {};
    const ReplayReport report = verify_recording(recording.filename().string(), bytes);
    EXPECT_EQ(report.outcome, ReplayOutcome::as_recorded) << report.message;
}

}  // namespace

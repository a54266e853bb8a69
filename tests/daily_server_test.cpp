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
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "autopilot.h"
#include "base/keys.h"
#include "base/options.h"
#include "base/settings.h"
#include "base/version.h"
#include "daily/daily_config.h"
#include "daily/daily_game.h"
#include "daily/kept_runs.h"
#include "daily/player_token.h"
#include "daily_fixture.h"
#include "flow/run_game.h"
#include "loopback_server.h"
#include "maze/daily_seeding.h"
#include "maze/game_state.h"
#include "platform/headless/headless.h"
#include "platform/host/exit_signals.h"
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

bool row_has(int row, const char* text) { return screen_row(row).find(text) != std::string::npos; }

// The rows' words joined by single spaces, so that a line wrapped on the screen reads whole.
std::string screen_text(int first, int last) {
    std::string text;
    for (int row = first; row <= last; ++row) {
        const std::string line = screen_row(row);
        const std::size_t begin = line.find_first_not_of(' ');
        if (begin == std::string::npos) continue;
        text += line.substr(begin, line.find_last_not_of(' ') + 1 - begin) + " ";
    }
    return text + "| ";
}

// Plays a daily game as a player who never moves (the pellets end it) and presses Enter on every
// screen; notes what the screens said. `at_game_over` runs once, as the game-over screen shows;
// `in_play` at each idle of the play loop, and may press keys.
struct DailyScript {
    std::string before, after, question, name_entry;
    std::string answer = "n";  // to the question Esc asks
    bool walk_first_level = false;
    Autopilot pilot;
    bool waiting = false;  // for the first stretch of the way to be clear of poison
    uint32_t final_score = 0;
    bool saw_game_over = false;
    std::function<void()> at_game_over;
    std::function<void()> in_play;
    std::function<void()> before_try_again;  // once, where the result screen offers T

    void operator()(HeadlessWait why) {
        const double now = headless_now();
        if (why == HeadlessWait::idle) {
            if (in_play) in_play();
            if (waiting && autopilot_way_clear(pilot)) {
                waiting = false;
                pilot.walking = true;
                pilot.draws_seen = sys_random_draws();
            }
            if (walk_first_level) autopilot_on_idle(pilot);
            return;
        }
        if (row_has(72, "Leave the")) {
            question = screen_row(72);
            headless_set_held(SC_ESCAPE, false);
            return headless_press(answer, now + 0.2);
        }
        if (row_has(40, "Enter your name:")) name_entry = screen_row(40);
        if (before_try_again && row_has(42, "Press T to try again now")) {
            after += screen_text(34, 40);
            std::exchange(before_try_again, nullptr)();
            return headless_press("t", now + 0.2);
        }
        if (row_has(30, "T H E   D A I L Y") && row_has(42, "Enter to continue")) after += screen_text(34, 40);
        if (row_has(2, "L E V E L   1") && row_has(40, "Press Enter to continue")) before = screen_row(42);
        if (walk_first_level && (row_has(2, "L E V E L") || row_has(1, "Y O U   D I E D"))) {
            autopilot_start(pilot);
            pilot.walking = false;
            waiting = game.level == 1;
        }
        if (row_has(36, "FINAL SCORE")) {
            final_score = game.score;
            saw_game_over = true;
            if (at_game_over) std::exchange(at_game_over, nullptr)();
        }
        headless_press("\r", now + 0.2);
    }
};

class DailyServerTest : public DailyFixture {
protected:
    void SetUp() override { start_daily(KELVARAN_SERVER_BINARY); }

    DailyScript play_daily(std::function<void()> at_game_over = nullptr, std::function<void()> in_play = nullptr,
                           const char* answer = "n", bool walk_first_level = false) {
        headless_reset(static_cast<uint64_t>(++games) * 7919);
        // The virtual clock starts the same each time: each game gets chances of its own.
        options.seed_given = true;
        options.seed = static_cast<uint64_t>(games);
        DailyScript script;
        script.answer = answer;
        script.walk_first_level = walk_first_level;
        script.at_game_over = std::move(at_game_over);
        script.in_play = std::move(in_play);
        headless_set_driver([&script](HeadlessWait why) { script(why); });
        start_up();
        daily_game();
        return script;
    }

    // The kept runs sent as at the next start; the screen's lines.
    std::string send_kept() {
        headless_reset(99);
        std::string said;
        headless_set_driver([&said](HeadlessWait why) {
            if (why == HeadlessWait::idle) return;
            said += screen_text(34, 72);
            headless_press("\r", headless_now() + 0.2);
        });
        start_up();
        kept_runs_screen();
        return said;
    }

    // How a game in a child process ends at the wait `close_now` picks.
    enum class Ending {
        window,  // its window closed: exit, as the close button does
        signal,  // SIGTERM, taken at the game's next call to the machine
        death,   // dies there, running no exit handler
    };
    // A daily game in a child process that ends so. What the game showed then is left for
    // at_close().
    void closed_daily(const std::function<bool(HeadlessWait)>& close_now, Ending ending = Ending::window,
                      bool walk = false) {
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            headless_reset(4711);
            exit_signals_install();
            DailyScript script;
            script.walk_first_level = walk;
            bool signalled = false;
            headless_set_driver([&](HeadlessWait why) {
                if (!signalled && close_now(why)) {
                    const std::string at = std::to_string(game.score) + " " + std::to_string(game.level);
                    write_bytes(scores->root() / "at-close", {at.begin(), at.end()});
                    if (ending == Ending::window) std::exit(0);
                    if (ending == Ending::death) ::_exit(0);
                    signalled = true;
                    ::kill(::getpid(), SIGTERM);
                }
                script(why);
            });
            start_up();
            daily_game();
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }

    // The score and the level the game showed as its window closed.
    std::pair<uint64_t, uint64_t> at_close() const {
        const std::vector<uint8_t> text = file_bytes(scores->root() / "at-close");
        const std::string line(text.begin(), text.end());
        return {std::stoull(line), std::stoull(line.substr(line.find(' ') + 1))};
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
    EXPECT_NE(first.after.find(server->url() + "/board/"), std::string::npos) << first.after;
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
    const std::string said = send_kept();
    EXPECT_NE(said.find("ranked number 1"), std::string::npos) << said;
    EXPECT_TRUE(kept(".krec").empty());
    EXPECT_TRUE(kept(".json").empty());
    const nlohmann::json board = server->board(today());
    ASSERT_EQ(board["entries"].size(), 1u) << board.dump();
    EXPECT_EQ(board["entries"][0]["score"], played.final_score);
}

// T on the result screen sends the kept run again at once, once the server is back.
TEST_F(DailyServerTest, TryingAgainNowSendsTheKeptRunOnceTheServerIsBack) {
    headless_reset(11);
    DailyScript script;
    script.at_game_over = [this] { server->stop(); };
    script.before_try_again = [this] { server->start(); };
    headless_set_driver([&script](HeadlessWait why) { script(why); });
    start_up();
    daily_game();
    EXPECT_NE(script.after.find("The run could not be sent"), std::string::npos) << script.after;
    EXPECT_NE(script.after.find("ranked number 1"), std::string::npos) << script.after;
    EXPECT_TRUE(kept(".krec").empty());
    EXPECT_EQ(server->board(today())["entries"].size(), 1u);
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

    // The kept copy itself, named from its own folder: once ranked it is not sent again.
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(kept_dir());
    ::testing::internal::CaptureStdout();
    const int status = submit_run(run.filename().string(), "");
    const std::string said = ::testing::internal::GetCapturedStdout();
    std::filesystem::current_path(here);
    EXPECT_EQ(status, 0);
    EXPECT_NE(said.find("ranked number 1"), std::string::npos) << said;
    EXPECT_TRUE(kept(".krec").empty());
    EXPECT_TRUE(kept(".json").empty());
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

// Nothing before the first level spends the day's ranked run: Esc on the start screen, a board
// name left blank, the window closed on the start screen.
TEST_F(DailyServerTest, LeavingBeforeTheFirstLevelLeavesTheRankedRunForLater) {
    const auto esc_on = [](int row, const char* text) {
        return [row, text](HeadlessWait why) {
            if (why == HeadlessWait::idle) return;
            headless_press(row_has(row, text) ? "\x1b" : "\r", headless_now() + 0.2);
        };
    };
    headless_reset(5);
    headless_set_driver(esc_on(41, "Press Enter to start"));
    start_up();
    daily_game();
    DailyConfig config = load_daily_config();
    config.board_name.clear();
    ASSERT_TRUE(save_daily_config(config));
    headless_reset(6);
    headless_set_driver(esc_on(40, "no screen has this"));  // Enter on the name field left blank
    start_up();
    daily_game();
    config.board_name = "Tester";
    ASSERT_TRUE(save_daily_config(config));
    closed_daily([](HeadlessWait why) { return why != HeadlessWait::idle && row_has(41, "Press Enter to start"); });
    EXPECT_TRUE(kept(".json").empty()) << "no ticket was taken";

    // Level 1 walked: a score that enters the high-score table. A hard day can still beat the
    // walker; the practice games after it try with other chances of the pellets'.
    DailyScript played = play_daily(nullptr, nullptr, "n", true);
    EXPECT_NE(played.before.find("your ranked run of the day"), std::string::npos) << played.before;
    EXPECT_NE(played.after.find("ranked number 1"), std::string::npos) << played.after;
    for (int tries = 0; tries < 10 && played.final_score == 0; ++tries)
        played = play_daily(nullptr, nullptr, "n", true);
    ASSERT_GT(played.final_score, 0u) << games << " games";
    EXPECT_NE(played.name_entry.find("Tester"), std::string::npos)
        << "the board name fills the table's entry: " << played.name_entry;
}

// Esc asks first: No plays on to the game's end, Yes ends it and sends it as it stands.
TEST_F(DailyServerTest, EscInARankedGameAsksBeforeItEndsTheRun) {
    for (const char* answer : {"n", "y"}) {
        SCOPED_TRACE(answer);
        ::setenv("XDG_CONFIG_HOME", (scores->root() / ("config-" + std::string(answer))).c_str(), 1);
        DailyConfig config;
        config.server = server->url();
        config.board_name = std::string("Esc ") + answer;
        ASSERT_TRUE(save_daily_config(config));
        int idles = 0;
        uint32_t score_at_question = 0;
        const DailyScript played = play_daily(
            nullptr,
            [&] {
                if (++idles == 40) {
                    score_at_question = game.score;
                    headless_set_held(SC_ESCAPE, true);
                }
            },
            answer);
        EXPECT_NE(played.question.find("Leave the ranked run? It goes on the board as it stands. Y/N"),
                  std::string::npos)
            << played.question;
        const bool left = answer[0] == 'y';
        EXPECT_EQ(played.saw_game_over, !left);
        EXPECT_NE(played.after.find("ranked number"), std::string::npos) << played.after;
        const nlohmann::json board = server->board(today());
        bool found = false;
        for (const auto& entry : board["entries"])
            if (entry["name"] == config.board_name) {
                found = true;
                EXPECT_EQ(entry["score"], left ? score_at_question : played.final_score);
            }
        EXPECT_TRUE(found) << board.dump();
    }
}

// The window closed during play or on the game-over screen, the game dying or signalled during
// play: the run is kept as it stands, sent at the next start and taken as it stood, and the day's
// ranked run is spent either way.
TEST_F(DailyServerTest, AGameEndedByItsWindowADeathOrASignalIsKeptAndTakenAsItStood) {
    // Closed on level 2, level 1 walked (or on the last life, should the day beat the walker): the
    // board has the score the game showed as it closed.
    int idles = 0;
    closed_daily(
        [&idles](HeadlessWait why) {
            return why == HeadlessWait::idle && (game.level == 2 || game.lives == 1) && ++idles == 30;
        },
        Ending::window, true);
    ASSERT_EQ(kept(".krec").size(), 1u) << "kept the moment the window closed";
    const std::vector<uint8_t> stopped = file_bytes(kept(".krec")[0]);
    std::string said = send_kept();
    EXPECT_NE(said.find("The ranked run of " + today() + " was sent: ranked number 1"), std::string::npos) << said;
    EXPECT_TRUE(kept(".krec").empty()) << "the server took it";
    const nlohmann::json board = server->board(today());
    ASSERT_EQ(board["entries"].size(), 1u) << board.dump();
    const auto [score, level] = at_close();
    EXPECT_EQ(board["entries"][0]["score"], score);
    EXPECT_EQ(board["entries"][0]["level"], level);

    // Cut short of its end mark, as damage leaves it, it is no longer a game stopped there: the
    // server refuses what replays cut short or is refused.
    for (const std::size_t keep : {stopped.size() - 1, stopped.size() / 2}) {
        SCOPED_TRACE(keep);
        const std::vector<uint8_t> cut(stopped.begin(), stopped.begin() + static_cast<std::ptrdiff_t>(keep));
        headless_reset(17);
        std::memset(last_name, 0, sizeof last_name);
        daily_seeding = {};
        const ReplayReport report = verify_recording("cut", cut);
        EXPECT_TRUE(report.outcome == ReplayOutcome::cut_short || report.outcome == ReplayOutcome::refused)
            << report.message;
    }

    // On the game-over screen the game is over: its whole recording is kept before that screen.
    closed_daily([](HeadlessWait why) { return why != HeadlessWait::idle && row_has(36, "FINAL SCORE"); });
    ASSERT_EQ(kept(".krec").size(), 1u);
    said = send_kept();
    EXPECT_NE(said.find("a practice run, not ranked"), std::string::npos) << said;
    EXPECT_TRUE(kept(".krec").empty());
    // A game that dies during play leaves its recording as it was being made: kept as it stands,
    // stopped where its last whole chunk ends.
    idles = 0;
    closed_daily([&idles](HeadlessWait why) { return why == HeadlessWait::idle && ++idles == 60; }, Ending::death);
    EXPECT_TRUE(kept(".krec").empty());
    ASSERT_EQ(kept(".part").size(), 1u);
    said = send_kept();
    EXPECT_NE(said.find("The practice run of " + today() + " was sent: a practice run"), std::string::npos) << said;
    EXPECT_TRUE(kept(".part").empty());
    EXPECT_TRUE(kept(".json").empty());
    // A signal during play ends the run at the game's next call: kept as it stands, as a closed window.
    idles = 0;
    closed_daily([&idles](HeadlessWait why) { return why == HeadlessWait::idle && ++idles == 60; }, Ending::signal);
    ASSERT_EQ(kept(".krec").size(), 1u);
    said = send_kept();
    EXPECT_NE(said.find("The practice run of " + today() + " was sent: a practice run"), std::string::npos) << said;
    EXPECT_TRUE(kept(".json").empty());

    const DailyScript fourth = play_daily();
    EXPECT_NE(fourth.before.find("A practice run"), std::string::npos) << fourth.before;
}

// A refusal for the server's own state keeps the run (a busy server, data started afresh); one
// for what the recording holds forgets it.
TEST_F(DailyServerTest, AKeptRunIsForgottenOnlyOnceTheServerHasJudgedIt) {
    const auto keep_one = [this] {
        play_daily([this] { server->stop(); });
        EXPECT_EQ(kept(".krec").size(), 1u);
    };
    // Busy: this address's one upload a minute is used up by the first try.
    keep_one();
    server->set_extra({"--rate", "1"});
    server->start();
    HttpRequest spent;
    spent.method = "POST";
    spent.url = server->url() + "/api/runs?ticket=x";
    EXPECT_EQ(sys_http(spent).status, 401);
    const std::string busy = send_kept();
    EXPECT_NE(busy.find("stays kept for later: the server is busy"), std::string::npos) << busy;
    EXPECT_EQ(kept(".krec").size(), 1u);
    server->stop();
    server->set_extra({});
    server->start();
    std::string said = send_kept();
    EXPECT_NE(said.find("ranked number 1"), std::string::npos) << busy << "\n" << said;
    EXPECT_TRUE(kept(".krec").empty());

    // Altered on disk: refused for what it holds.
    keep_one();
    std::vector<uint8_t> bytes = file_bytes(kept(".krec")[0]);
    bytes[bytes.size() / 2] ^= 0x20;
    write_bytes(kept(".krec")[0], bytes);
    server->start();
    said = send_kept();
    EXPECT_NE(said.find("was not ranked"), std::string::npos) << said;
    EXPECT_TRUE(kept(".krec").empty());

    // The server's data started afresh: it knows neither the player nor the ticket.
    keep_one();
    std::filesystem::remove_all(scores->root() / "server");
    std::filesystem::create_directories(scores->root() / "server");
    server->start();
    said = send_kept();
    EXPECT_NE(said.find("stays kept: the server could not take it (this player's token is not known here)"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("refused for its own state"), std::string::npos) << said;
    ASSERT_EQ(kept(".krec").size(), 1u);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(list_kept_runs(), 0);
    const std::string listed = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(listed.find(kept(".krec")[0].string() + ": The practice run of " + today()), std::string::npos) << listed;
    EXPECT_NE(listed.find("the server's last answer: this player's token is not known here"), std::string::npos)
        << listed;
}
}  // namespace

namespace {

// The same games against the server's test build, whose own parts can be made to fail.
class DailyRefusalTest : public DailyServerTest {
protected:
    void SetUp() override { start_daily(KELVARAN_HOOKED_SERVER_BINARY); }
};

// A UTC time `days` from now, as --test-clock takes it.
std::string days_from_now(int days) {
    const std::time_t then = std::time(nullptr) + days * 86400;
    std::tm utc{};
    ::gmtime_r(&then, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Each refusal for the server's own state keeps the run and says so once, in words, on the screen
// the next start shows; once the server is well again the run goes on the board. A refusal that
// can never change (the day over, a recording over the upload limit) keeps it set aside instead.
TEST_F(DailyRefusalTest, ARefusalForTheServersOwnStateKeepsTheRunAndSaysSoOnce) {
    struct Case {
        const char* name;
        std::vector<std::string> fault;  // the server's options while it refuses
        const char* says;
        bool set_aside;
    };
    const Case cases[] = {
        {"checker failing", {"--test-fault", "checker"}, "the recording could not be checked", false},
        {"checker out of time", {"--test-fault", "checker-timeout"}, "the recording took too long to check", false},
        {"store failing", {"--test-fault", "store"}, "the server cannot answer that right now", false},
        {"day closed", {"--test-clock", days_from_now(2)}, "this ticket's day is over", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        play_daily([this] { server->stop(); });
        ASSERT_EQ(kept(".krec").size(), 1u);
        server->set_extra(c.fault);
        server->start();
        const std::string said = send_kept();
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        EXPECT_NE(said.find(c.set_aside ? "is set aside" : "stays kept"), std::string::npos) << said;
        ASSERT_EQ(kept(".krec").size(), 1u) << said;
        EXPECT_EQ(send_kept(), "") << "told once: the same answer at the next start waits for no key";
        server->stop();
        server->set_extra({});
        server->start();
        if (c.set_aside) {
            EXPECT_EQ(send_kept(), "") << "a run set aside is not sent on its own";
            ::testing::internal::CaptureStdout();
            list_kept_runs();
            const std::string listed = ::testing::internal::GetCapturedStdout();
            EXPECT_NE(listed.find("set aside"), std::string::npos) << listed;
            EXPECT_NE(listed.find(c.says), std::string::npos) << listed;
            std::filesystem::remove_all(kept_dir());
            continue;
        }
        const std::string later = send_kept();
        EXPECT_NE(later.find("was sent"), std::string::npos) << later;
        EXPECT_TRUE(kept(".krec").empty()) << later;
    }

    // The server's data started afresh: a new player's token, and the run's ticket unknown.
    play_daily([this] { server->stop(); });
    std::filesystem::remove_all(scores->root() / "server");
    std::filesystem::create_directories(scores->root() / "server");
    server->start();
    play_daily();
    std::string said = send_kept();
    EXPECT_NE(said.find("stays kept: the server could not take it (no such ticket)"), std::string::npos) << said;
    EXPECT_EQ(kept(".krec").size(), 1u);

    // Over the upload limit, refused by the transport before any check: kept, set aside.
    std::filesystem::remove_all(kept_dir());
    play_daily([this] { server->stop(); });
    ASSERT_EQ(kept(".krec").size(), 1u);
    std::vector<uint8_t> bytes = file_bytes(kept(".krec")[0]);
    bytes.resize(3u << 20);
    write_bytes(kept(".krec")[0], bytes);
    server->start();
    said = send_kept();
    EXPECT_NE(said.find("is set aside, kept but not sent again: the server will never take it (the request is larger"),
              std::string::npos)
        << said;
    EXPECT_EQ(kept(".krec").size(), 1u);
    EXPECT_EQ(send_kept(), "");
}

}  // namespace

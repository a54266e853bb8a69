#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/keys.h"
#include "platform/headless/headless.h"
#include "platform/host/file_faults.h"
#include "platform/platform.h"
#include "score_fixtures.h"
#include "scores/high_score_screen.h"
#include "scores/score_file.h"
#include "scores/score_table.h"

namespace {

namespace fs = std::filesystem;
using Ranking = std::vector<std::string>;  // "name score" per rank, "-" for a default entry

// The file's ten ranks as text; one line saying what is wrong when it is no score file.
Ranking ranking_on_disk(const fs::path& file) {
    std::vector<uint8_t> bytes = file_bytes(file);
    if (bytes.size() != SCORE_FILE_SIZE) return {"file of " + std::to_string(bytes.size()) + " bytes"};
    ScoreFileBytes whole;
    std::copy(bytes.begin(), bytes.end(), whole.begin());
    const HighScoreTable table = decode_scores(whole);
    Ranking ranks;
    for (const HighScoreEntry& e : table.entries)
        ranks.push_back(std::string_view(e.name, SCORE_NAME_WIDTH) == DEFAULT_NAME
                            ? "-"
                            : std::string(field_text(e.name, SCORE_NAME_WIDTH)) + " " + std::to_string(e.score));
    return ranks;
}

Ranking with_defaults(Ranking ranks) {
    ranks.resize(SCORE_RANKS, "-");
    return ranks;
}

// A game over as the game-over screen ends it: the entry at its rank, dated today, and the save.
void finish_game(const std::string& name, uint32_t score) {
    if (int rank = qualifying_rank(score)) insert_score(rank, name, 0, score);
    save_scores();
}

// Another run of the game from start-up to one finished game, in a process of its own.
void another_run_finishes(const std::string& name, uint32_t score) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        load_scores();
        finish_game(name, score);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

void confirm_clear() {
    headless_reset();
    int waits = 0;
    headless_set_driver([&](HeadlessWait) {
        const std::string answers[] = {"c", "y", std::string(KEY_ESC)};
        if (waits < 3) headless_press(answers[waits++], headless_now());
    });
    show_high_scores();
    headless_set_driver(nullptr);
}

// A file of entries dated today at level 0, as games of today leave them.
void write_todays_file(const fs::path& file, const std::vector<std::pair<std::string, uint32_t>>& entries) {
    reset_scores();
    int rank = 1;
    for (const auto& [name, score] : entries) insert_score(rank++, name, 0, score);
    fs::create_directories(file.parent_path());
    write_bytes(file, table_bytes(high_scores));
}

struct MergeCase {
    const char* what;
    std::vector<std::pair<std::string, uint32_t>> at_start;  // empty: no file
    std::function<void(const fs::path&)> meanwhile;          // while this run plays
    std::function<void()> this_run;
    Ranking expected;
};

// This run loads, another run (or something else) changes the file, then this run saves.
TEST(ScoreMerge, ASaveKeepsWhatOtherRunsSavedMeanwhile) {
    const auto other = [](std::string name, uint32_t score) {
        return [=](const fs::path&) { another_run_finishes(name, score); };
    };
    const auto mine = [](std::string name, uint32_t score) { return [=] { finish_game(name, score); }; };
    const MergeCase cases[] = {
        {"equal scores rank in the order they were made",
         {{"Ann", 900}, {"Bob", 500}, {"Cy", 100}},
         other("Oth", 500),
         mine("Me", 500),
         {"Ann 900", "Bob 500", "Oth 500", "Me 500", "Cy 100"}},
        {"no file at start-up", {}, other("Oth", 70), mine("Me", 80), {"Me 80", "Oth 70"}},
        {"identical records are counted, not doubled or lost",
         {{"Dup", 300}, {"Dup", 300}},
         other("Dup", 300),
         mine("Me", 200),
         {"Dup 300", "Dup 300", "Dup 300", "Me 200"}},
        {"ten kept",
         {{"A", 1000},
          {"B", 900},
          {"C", 800},
          {"D", 700},
          {"E", 600},
          {"F", 500},
          {"G", 400},
          {"H", 300},
          {"I", 200},
          {"J", 100}},
         other("Oth", 550),
         mine("Me", 560),
         {"A 1000", "B 900", "C 800", "D 700", "E 600", "Me 560", "Oth 550", "F 500", "G 400", "H 300"}},
        {"a clear wins over the entries it cleared, not over newer ones",
         {{"Ann", 900}, {"Bob", 800}},
         other("Oth", 850),
         [] {
             confirm_clear();
             finish_game("Me", 10);
         },
         {"Oth 850", "Me 10"}},
        {"a second game of this run merges only what is new again",
         {{"Ann", 900}},
         other("Oth", 400),
         [] {
             finish_game("Me", 500);
             finish_game("Me2", 300);
         },
         {"Ann 900", "Me 500", "Oth 400", "Me2 300"}},
        {"a file of another length is replaced as before",
         {{"Ann", 900}},
         [](const fs::path& file) { write_bytes(file, std::vector<uint8_t>(359, 'x')); },
         mine("Me", 500),
         {"Ann 900", "Me 500"}},
        {"an unchanged file is just replaced",
         {{"Ann", 900}},
         [](const fs::path&) {},
         mine("Me", 950),
         {"Me 950", "Ann 900"}},
    };
    for (const MergeCase& c : cases) {
        ScoreFolder folder;
        if (!c.at_start.empty()) write_todays_file(folder.file(), c.at_start);
        high_scores = HighScoreTable{};
        load_scores();
        c.meanwhile(folder.file());
        c.this_run();
        EXPECT_EQ(ranking_on_disk(folder.file()), with_defaults(c.expected)) << c.what;
        EXPECT_TRUE(other_files(folder.dir()).empty()) << c.what;
    }
}

// Two games started from one file save at the same moment: the lock makes them take turns, and
// both entries end up in the file.
TEST(ScoreMerge, TwoGamesSavingAtOnceBothKeepTheirEntries) {
    ScoreFolder folder;
    write_todays_file(folder.file(), {{"Ann", 900}});
    const std::vector<uint8_t> before = file_bytes(folder.file());
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> children;
    for (const auto& [name, score] : {std::pair<std::string, uint32_t>{"Kid", 500}, {"Tot", 600}}) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::alarm(30);
            load_scores();
            char byte = 'r';
            if (::write(ready[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) != 1) ::_exit(2);
            finish_game(name, score);
            ::_exit(0);
        }
        children.push_back(child);
    }
    char byte = 0;
    for (int i = 0; i < 2; ++i) ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    // Held here, the lock keeps both saves waiting; released, they go one after the other.
    const int lock = sys_lock_file(folder.file().string() + ".lock", 1.0);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::write(go[1], "gg", 2), 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(file_bytes(folder.file()), before) << "a save went ahead while another held the lock";
    sys_unlock_file(lock);
    for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    EXPECT_EQ(ranking_on_disk(folder.file()), with_defaults({"Ann 900", "Tot 600", "Kid 500"}));
}

// A lock that is never released (a hung game) delays a save, but does not stop it.
TEST(ScoreMerge, ALockHeldForGoodDelaysASaveBySomeSecondAtMost) {
    ScoreFolder folder;
    write_todays_file(folder.file(), {{"Ann", 900}});
    high_scores = HighScoreTable{};
    load_scores();
    const int lock = sys_lock_file(folder.file().string() + ".lock", 1.0);
    ASSERT_GE(lock, 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(30);
        finish_game("Me", 500);
        ::_exit(0);
    }
    const auto began = std::chrono::steady_clock::now();
    int status = 0;
    ::waitpid(child, &status, 0);
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    sys_unlock_file(lock);
    EXPECT_GE(waited, 0.9) << "the save did not wait for the lock";
    EXPECT_EQ(ranking_on_disk(folder.file()), with_defaults({"Ann 900", "Me 500"}));
}

// Eight games ending at once, where the lock cannot be had as meant: each entry still reaches the
// file, and a lock that cannot be taken is said once per game.
TEST(ScoreMerge, EightGamesAtOnceKeepEveryEntryWhateverTheLockFileIs) {
    struct LockTrouble {
        const char* what;
        std::function<void(const fs::path& lock)> plant;
        bool held;  // by a game that never lets go (stopped with Ctrl+Z midway through its save)
    };
    const LockTrouble cases[] = {
        {"a folder at the lock's name", [](const fs::path& lock) { fs::create_directory(lock); }, false},
        {"a dangling link there", [](const fs::path& lock) { fs::create_symlink(lock.string() + ".gone", lock); },
         false},
        {"held for good", [](const fs::path&) {}, true},
    };
    for (const LockTrouble& c : cases) {
        ScoreFolder folder;
        write_todays_file(folder.file(), {{"Ann", 900}});
        const fs::path lock_path = folder.file().string() + ".lock";
        c.plant(lock_path);
        const int held = c.held ? sys_lock_file(lock_path.string(), 1.0) : -1;
        ASSERT_EQ(held >= 0, c.held) << c.what;
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        std::vector<pid_t> children;
        for (int i = 0; i < 8; ++i) {
            pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::alarm(30);
                const std::string digit(1, static_cast<char>('0' + i));
                const fs::path said = folder.root() / ("stderr-" + digit);
                const int out = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                if (out < 0 || ::dup2(out, 2) < 0) ::_exit(2);
                load_scores();
                char byte = 0;
                if (::read(go[0], &byte, 1) != 1) ::_exit(2);
                finish_game("G" + digit, 100 + static_cast<uint32_t>(i));
                // A second save says nothing new about the lock.
                save_scores();
                ::_exit(0);
            }
            children.push_back(child);
        }
        ASSERT_EQ(::write(go[1], "gggggggg", 8), 8);
        for (pid_t child : children) {
            int status = 0;
            ::waitpid(child, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what << ": " << status;
        }
        ::close(go[0]);
        ::close(go[1]);
        sys_unlock_file(held);
        EXPECT_EQ(ranking_on_disk(folder.file()), with_defaults({"Ann 900", "G7 107", "G6 106", "G5 105", "G4 104",
                                                                 "G3 103", "G2 102", "G1 101", "G0 100"}))
            << c.what;
        for (int i = 0; i < 8; ++i) {
            const std::vector<uint8_t> said = file_bytes(folder.root() / ("stderr-" + std::string(1, '0' + i)));
            const std::string text(said.begin(), said.end());
            const std::size_t lock_lines = c.held ? 1 : 0;
            std::size_t lines = 0;
            for (std::size_t at = text.find("cannot lock"); at != std::string::npos;
                 at = text.find("cannot lock", at + 1))
                ++lines;
            EXPECT_EQ(lines, lock_lines) << c.what << ", game " << i << " said: " << text;
            EXPECT_EQ(text.find("cannot save"), std::string::npos) << c.what << ": " << text;
        }
    }
}

// A game in a child process from start-up to its entry's save, stopping itself at the given steps
// of the save; it exits 0 when the save worked.
pid_t game_in_child(const char* name, uint32_t score, std::initializer_list<int> stops) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(30);
        load_scores();
        for (int step : stops) files_stop_at_step(step);
        finish_game(name, score);
        ::_exit(score_save_problem().empty() ? 0 : 3);
    }
    return child;
}

// A game stopped (Ctrl+Z) at any step of its save, holding the lock, while three other games load,
// save and end; once continued, its save keeps their entries beside its own.
TEST(ScoreMerge, AGameStoppedMidwayThroughItsSaveKeepsWhatOthersSavedMeanwhile) {
    const std::pair<const char*, int> steps[] = {
        {"before the temporary file", FILE_STEP_CREATE_TEMP},
        {"with the temporary file made", FILE_STEP_WRITE},
        {"with the temporary file written", FILE_STEP_SYNC_FILE},
        {"before the rename", FILE_STEP_RENAME},
        {"after the rename", FILE_STEP_SYNC_DIR},
    };
    for (const auto& [when, step] : steps) {
        ScoreFolder folder;
        write_todays_file(folder.file(), {{"Ann", 900}});
        const pid_t stopped = game_in_child("Stop", 500, {step});
        ASSERT_GE(stopped, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(stopped, &status, WUNTRACED), stopped);
        ASSERT_TRUE(WIFSTOPPED(status)) << when << ": " << status;
        std::vector<pid_t> others;
        const std::pair<const char*, uint32_t> games[] = {{"O1", 100}, {"O2", 200}, {"O3", 300}};
        for (const auto& [name, score] : games) {
            others.push_back(game_in_child(name, score, {}));
            ASSERT_GE(others.back(), 0);
        }
        for (pid_t child : others) {
            ::waitpid(child, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << when << ": " << status;
        }
        ::kill(stopped, SIGCONT);
        ::waitpid(stopped, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << when << ": " << status;
        EXPECT_EQ(ranking_on_disk(folder.file()), with_defaults({"Ann 900", "Stop 500", "O3 300", "O2 200", "O1 100"}))
            << when;
        EXPECT_TRUE(other_files(folder.dir()).empty()) << when;
    }
}

// Stopped twice, before its rename and then before it puts back the save it found there, while one
// game saves in each gap: no file is thrown away. The second game's save cannot stand beside the
// first one's, so it is kept as Scores.dat.kept-PID with every entry it held.
TEST(ScoreMerge, ASaveCaughtBetweenTwoOthersKeepsTheSecondOnesFileBeside) {
    ScoreFolder folder;
    write_todays_file(folder.file(), {{"Ann", 900}});
    const pid_t stopped = game_in_child("Stop", 500, {FILE_STEP_RENAME, FILE_STOP_SWAP_BACK});
    ASSERT_GE(stopped, 0);
    int status = 0;
    for (const auto& [name, score] : {std::pair<const char*, uint32_t>{"O1", 100}, {"O2", 200}}) {
        ASSERT_EQ(::waitpid(stopped, &status, WUNTRACED), stopped);
        ASSERT_TRUE(WIFSTOPPED(status)) << "before " << name << " saved: " << status;
        another_run_finishes(name, score);
        ::kill(stopped, SIGCONT);
    }
    ::waitpid(stopped, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ranking_on_disk(folder.file()), with_defaults({"Ann 900", "Stop 500", "O1 100"}));
    const fs::path kept = folder.file().string() + ".kept-" + std::to_string(stopped);
    EXPECT_EQ(ranking_on_disk(kept), with_defaults({"Ann 900", "Stop 500", "O2 200"}));
}

}  // namespace

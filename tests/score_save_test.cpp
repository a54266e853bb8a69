/*
 * Checks that a save replaces the score file whole or leaves it alone when something interrupts
 * it. The tests set the global high_scores, call save_scores() and compare the bytes on disk with
 * table_bytes(); the trouble comes from fault switches, permissions, occupied temporary names and
 * killed child processes. A save writes a temporary and renames it over the file, so several tests
 * also look for leftovers with other_files(). The last two follow a failed save further: to its
 * message, to the retry at exit and to the game-over screen.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "base/colors.h"
#include "base/settings.h"
#include "flow/game_over_screen.h"
#include "maze/game_state.h"
#include "platform/common/screen_buffer.h"
#include "platform/headless/headless.h"
#include "platform/host/file_faults.h"
#include "platform/platform.h"
#include "score_fixtures.h"
#include "scores/name_entry.h"
#include "scores/score_file.h"
#include "scores/score_paths.h"
#include "scores/score_table.h"
#include "screen_reader.h"

namespace {

namespace fs = std::filesystem;

// The two tables differ in their bytes, so a comparison tells an untouched file from a replaced
// one.
const HighScoreTable OLD_TABLE = table_with_scores({500, 400});
const HighScoreTable NEW_TABLE = table_with_scores({900, 800, 700});

// Each step of the save failing in turn: the old file stays byte for byte, or (when only the
// directory sync after the rename failed) the new one is whole; never a temporary left behind.
TEST(ScoreSave, AFailureAtAnyStepLeavesTheOldFileOrTheWholeNewOne) {
    for (bool had_file : {true, false}) {
        for (int step = 1; step <= FILE_STEP_COUNT; ++step) {
            ScoreFolder folder;
            fs::create_directory(folder.dir());
            if (had_file) write_bytes(folder.file(), table_bytes(OLD_TABLE));
            high_scores = NEW_TABLE;
            files_fail_at_step(step);
            save_scores();
            const bool replaced = step == FILE_STEP_SYNC_DIR;
            std::vector<uint8_t> want = replaced   ? table_bytes(NEW_TABLE)
                                        : had_file ? table_bytes(OLD_TABLE)
                                                   : std::vector<uint8_t>{};
            EXPECT_EQ(file_bytes(folder.file()), want) << "step " << step << (had_file ? "" : ", no old file");
            // An absent file and an empty one both read as no bytes, so existence is checked
            // separately. With no old file, a file may stand here only after the directory sync
            // step.
            EXPECT_EQ(fs::exists(folder.file()), had_file || replaced) << "step " << step;
            EXPECT_TRUE(other_files(folder.dir()).empty()) << "step " << step;
            EXPECT_TRUE(same_table(high_scores, NEW_TABLE)) << "the table in memory stays valid";

            // The failure was for that save alone.
            save_scores();
            EXPECT_EQ(file_bytes(folder.file()), table_bytes(NEW_TABLE)) << "step " << step;
        }
    }
}

TEST(ScoreSave, ShortAndInterruptedWritesStillWriteEveryByte) {
    ScoreFolder folder;
    high_scores = NEW_TABLE;
    // The switch is turned off again right after the save, or later saves in this process would be
    // cut up too.
    files_choppy_writes(true);
    save_scores();
    files_choppy_writes(false);
    EXPECT_EQ(file_bytes(folder.file()), table_bytes(NEW_TABLE));
    EXPECT_TRUE(other_files(folder.dir()).empty());
}

// Names where the temporary would go, taken by a killed save's leftover, a planted symlink or a
// folder, are neither written through nor in the way; what a dead save left is swept away.
TEST(ScoreSave, TakenTemporaryNamesAreSkippedNotWrittenThrough) {
    ScoreFolder folder;
    fs::create_directory(folder.dir());
    const fs::path outside = folder.root() / "outside.txt";
    write_bytes(outside, {'k', 'e', 'e', 'p'});
    const std::string target = folder.file().string();
    // Names 0, 1 and 2 are taken by a folder, a link and an old file. The link must vanish without
    // its target changing, the old file is swept away and the folder stays, so it is the one extra
    // name expected at the end.
    fs::create_directory(files_temp_path(target, 0));
    fs::create_symlink(outside, files_temp_path(target, 1));
    write_bytes(files_temp_path(target, 2), {'o', 'l', 'd'});
    high_scores = NEW_TABLE;
    save_scores();
    EXPECT_EQ(file_bytes(folder.file()), table_bytes(NEW_TABLE));
    EXPECT_EQ(file_bytes(outside), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
    EXPECT_EQ(other_files(folder.dir()), std::vector<std::string>{fs::path(files_temp_path(target, 0)).filename()});
}

TEST(ScoreSave, AnExistingFileKeepsItsPermissions) {
    ScoreFolder folder;
    fs::create_directory(folder.dir());
    write_bytes(folder.file(), table_bytes(OLD_TABLE));
    ::chmod(folder.file().c_str(), 0640);
    high_scores = NEW_TABLE;
    save_scores();
    struct stat info {};
    ::stat(folder.file().c_str(), &info);
    // The new file comes in by rename and would otherwise have a mode of its own, so the save must
    // carry 0640 over.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(file_bytes(folder.file()), table_bytes(NEW_TABLE));
}

// Root could write into a read-only folder, so the save runs as an unprivileged user.
TEST(ScoreSave, AReadOnlyFolderKeepsTheOldFile) {
    std::string report = run_unprivileged([] {
        ScoreFolder folder;
        fs::create_directory(folder.dir());
        // The old file has to be written before the folder loses its write permission. The
        // permission comes back after the save, because without it the folder's content could not
        // be deleted.
        write_bytes(folder.file(), table_bytes(OLD_TABLE));
        ::chmod(folder.dir().c_str(), 0555);
        high_scores = NEW_TABLE;
        save_scores();
        ::chmod(folder.dir().c_str(), 0700);
        std::string failures;
        if (file_bytes(folder.file()) != table_bytes(OLD_TABLE)) failures += "old file changed; ";
        if (!other_files(folder.dir()).empty()) failures += "leftover " + other_files(folder.dir())[0] + "; ";
        if (!same_table(high_scores, NEW_TABLE)) failures += "table in memory changed; ";
        return failures;
    });
    EXPECT_EQ(report, "");
}

// A child saves two tables in turn until it is killed at a reproducible random moment; after
// every kill the file is one of the two, whole.
TEST(ScoreSave, KilledMidSaveLeavesOneWholeTable) {
    ScoreFolder folder;
    const HighScoreTable first = table_with_scores({111});
    const HighScoreTable second = table_with_scores({222, 111, 3000000000u});
    fs::create_directory(folder.dir());
    write_bytes(folder.file(), table_bytes(first));
    // The fixed seed repeats the same delays in each run; which step of a save the kill hits still
    // depends on the scheduler.
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> delay_us(0, 4000);
    int saw_second = 0, caught_midway = 0;
    for (int kill_number = 0; kill_number < 200; ++kill_number) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::alarm(30);  // never outlives a broken parent
            // The loop has no exit of its own: the child ends by SIGKILL, or by the alarm after 30
            // seconds.
            for (;;) {
                high_scores = first;
                save_scores();
                high_scores = second;
                save_scores();
            }
        }
        ::usleep(static_cast<useconds_t>(delay_us(rng)));
        ::kill(child, SIGKILL);
        // Waiting here makes sure the child is gone before the file is read; otherwise a save
        // could still be changing it, and killed children would pile up as zombies.
        int status = 0;
        ::waitpid(child, &status, 0);
        std::vector<uint8_t> now = file_bytes(folder.file());
        ASSERT_TRUE(now == table_bytes(first) || now == table_bytes(second))
            << "after kill " << kill_number << ": " << now.size() << " bytes";
        // The comparison adds 0 or 1. Both counts are printed and not tested, because they depend
        // on timing.
        saw_second += now == table_bytes(second);
        caught_midway += !other_files(folder.dir()).empty();
    }
    std::printf("200 kills: the second table was on disk after %d; %d caught a save with its temporary written\n",
                saw_second, caught_midway);

    // Leftovers, even under the very names this process would try first, never block a save.
    for (int attempt = 0; attempt < 3; ++attempt) write_bytes(files_temp_path(folder.file().string(), attempt), {1});
    const HighScoreTable last = table_with_scores({42, 41});
    high_scores = last;
    save_scores();
    EXPECT_EQ(file_bytes(folder.file()), table_bytes(last));
    // Nothing may be left, neither the three planted names nor a temporary from a killed child.
    EXPECT_EQ(other_files(folder.dir()), std::vector<std::string>{});
}

// Each way a save can fail says why (on stderr too), keeps the entry in the table, and is tried
// again at exit, which succeeds once the trouble is mended. As an unprivileged user, or root
// would write into the read-only folder.
TEST(ScoreSave, AFailedSaveSaysWhyAndIsTriedAgainAtExit) {
    // make brings the trouble about before the save, and mend removes it before the retry. reason
    // is a piece of the system's error text, looked for both in the message for the screen and on
    // stderr.
    struct Trouble {
        const char* what;
        std::function<void(const ScoreFolder&)> make;
        std::function<void(const ScoreFolder&)> mend;  // null: the trouble passes by itself
        const char* reason;
    };
    const Trouble cases[] = {
        {"Scores.dat a folder", [](const ScoreFolder& f) { fs::create_directories(f.file()); },
         [](const ScoreFolder& f) { fs::remove(f.file()); }, "Is a directory"},
        {"XDG_DATA_HOME a file",
         [](const ScoreFolder& f) {
             // APPDATA takes precedence over XDG_DATA_HOME, so it is unset for the second to
             // count. With a plain file in place of the data folder, no folder can be made below
             // it.
             write_bytes(f.root() / "data", {1});
             ::unsetenv("APPDATA");
             ::setenv("XDG_DATA_HOME", (f.root() / "data").c_str(), 1);
             init_constants();
         },
         [](const ScoreFolder& f) { fs::remove(f.root() / "data"); }, "Not a directory"},
        {"APPDATA a missing folder",
         [](const ScoreFolder& f) {
             ::setenv("APPDATA", (f.root() / "gone").c_str(), 1);
             init_constants();
         },
         [](const ScoreFolder& f) { fs::create_directory(f.root() / "gone"); }, "No such file or directory"},
        {"a path too long",
         [](const ScoreFolder& f) {
             ::setenv("APPDATA", (f.root() / std::string(300, 'a')).c_str(), 1);
             // 300 letters in one name are more than the 255 bytes that common Linux file systems
             // allow. The cure is a different APPDATA, so the retry goes to another path than the
             // failed save.
             init_constants();
         },
         [](const ScoreFolder& f) {
             ::setenv("APPDATA", f.root().c_str(), 1);
             init_constants();
         },
         "File name too long"},
        {"a full disk", [](const ScoreFolder&) { files_fail_at_step(FILE_STEP_WRITE); }, nullptr,
         "No space left on device"},
        {"a read-only score folder",
         [](const ScoreFolder& f) {
             fs::create_directories(f.dir());
             ::chmod(f.dir().c_str(), 0555);
         },
         [](const ScoreFolder& f) { ::chmod(f.dir().c_str(), 0700); }, "Permission denied"},
    };
    for (const Trouble& c : cases) {
        std::string report = run_unprivileged([&c] {
            ScoreFolder folder;
            const fs::path said = folder.root() / "stderr";
            // Descriptor 2 is pointed at a file before the trouble starts, so that what the save
            // prints can be read back below.
            const int out = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out < 0 || ::dup2(out, 2) < 0) return std::string("no stderr file");
            c.make(folder);
            high_scores = default_table();
            insert_score(1, "Eve", 2, 1000);
            const HighScoreTable with_entry = high_scores;
            save_scores();
            std::string failures;
            const std::string problem = score_save_problem();
            if (problem.find(c.reason) == std::string::npos) failures += "the screen is told '" + problem + "'; ";
            const std::vector<uint8_t> err = file_bytes(said);
            if (std::string(err.begin(), err.end()).find(c.reason) == std::string::npos)
                failures += "stderr has '" + std::string(err.begin(), err.end()) + "'; ";
            if (!same_table(high_scores, with_entry)) failures += "the entry left the table; ";
            if (c.mend) c.mend(folder);
            save_scores_again_if_failed();
            if (!score_save_problem().empty()) failures += "the retry failed: " + score_save_problem() + "; ";
            // The path is asked for anew, because some cases change APPDATA or XDG_DATA_HOME and
            // with them the place of the file.
            if (file_bytes(score_file_path()) != table_bytes(with_entry)) failures += "the retry did not land; ";
            return failures;
        });
        EXPECT_EQ(report, "") << c.what;
    }
}

// The game-over screen says it, under the prompt, and waits for Enter before the title comes back.
TEST(ScoreSave, TheGameOverScreenSaysTheSaveFailed) {
    ScoreFolder folder;
    fs::create_directories(folder.file());
    std::memset(last_name, 0, sizeof last_name);
    high_scores = default_table();
    headless_reset();
    game.score = 1000;
    game.level = 3;
    std::vector<std::string> rows;
    int waits = 0;
    headless_set_driver([&](HeadlessWait) {
        // The first wait is the name entry and gets the name with its Enter. The second is the
        // pause after the failed save, where rows 41 to 43 are read once before another Enter ends
        // it.
        if (waits++ == 0) {
            headless_type("Eve\r", headless_now());
            return;
        }
        if (rows.empty())
            for (int row = 41; row <= 43; ++row) rows.push_back(screen_row(row));
        headless_press("\r", headless_now());
    });
    game_over_screen();
    headless_set_driver(nullptr);
    // This must hold before the rows are indexed; an empty vector means that there was no second
    // wait.
    ASSERT_EQ(rows.size(), 3u) << "no wait after the failed save";
    EXPECT_NE(rows[0].find(folder.file().string() + ": Is a directory"), std::string::npos) << rows[0];
    EXPECT_NE(rows[1].find("The table keeps your score"), std::string::npos) << rows[1];
    EXPECT_NE(rows[2].find("Press Enter to continue..."), std::string::npos) << rows[2];
    EXPECT_EQ(screen_text_cell(41, first_printed_column(41)).foreground, COLOR_RED);
    // 1000 ranks first in the default table, so the entry is at index 0 although the save failed.
    EXPECT_EQ(field_text(high_scores.entries[0].name, SCORE_NAME_WIDTH), "Eve");
    EXPECT_FALSE(score_save_problem().empty());
    // The trouble is mended and the save repeated, so that no failed save stays pending for what
    // runs after this test.
    fs::remove(folder.file());
    save_scores_again_if_failed();
}

}  // namespace

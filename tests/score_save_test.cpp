#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/host/file_faults.h"
#include "platform/platform.h"
#include "score_fixtures.h"
#include "scores/score_file.h"
#include "scores/score_table.h"

namespace {

namespace fs = std::filesystem;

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
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(file_bytes(folder.file()), table_bytes(NEW_TABLE));
}

// Root could write into a read-only folder, so the save runs as an unprivileged user.
TEST(ScoreSave, AReadOnlyFolderKeepsTheOldFile) {
    std::string report = run_unprivileged([] {
        ScoreFolder folder;
        fs::create_directory(folder.dir());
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
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> delay_us(0, 4000);
    int saw_second = 0, caught_midway = 0;
    for (int kill_number = 0; kill_number < 200; ++kill_number) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::alarm(30);  // never outlives a broken parent
            for (;;) {
                high_scores = first;
                save_scores();
                high_scores = second;
                save_scores();
            }
        }
        ::usleep(static_cast<useconds_t>(delay_us(rng)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        std::vector<uint8_t> now = file_bytes(folder.file());
        ASSERT_TRUE(now == table_bytes(first) || now == table_bytes(second))
            << "after kill " << kill_number << ": " << now.size() << " bytes";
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
    EXPECT_EQ(other_files(folder.dir()), std::vector<std::string>{});
}

}  // namespace

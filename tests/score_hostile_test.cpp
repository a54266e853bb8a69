/*
 * Plants damaged, odd or inaccessible things where the score file belongs and checks how loading,
 * drawing and saving cope with them. An entry of CASES pairs a planting step with the table that
 * should load and the place where the save should go. survive() takes one entry through a fixed
 * order: plant, snapshot, load, draw, insert, save, compare. The global high_scores carries the
 * table between these steps, and describe() and tree() turn the disk into text, so a stray write
 * shows as a difference. Failures are collected as text, and an empty string means the case
 * passed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "score_fixtures.h"
#include "scores/high_score_screen.h"
#include "scores/score_file.h"
#include "scores/score_table.h"
#include "screen_reader.h"

namespace {

namespace fs = std::filesystem;

// What stands at a path, without following a symlink there.
std::string describe(const fs::path& path) {
    std::error_code ec;
    fs::file_status status = fs::symlink_status(path, ec);
    if (!fs::exists(status)) return "missing";
    if (fs::is_symlink(status)) return "link to " + fs::read_symlink(path, ec).string();
    if (fs::is_directory(status)) {
        std::string text = "folder:";
        for (const auto& entry : fs::directory_iterator(path, ec)) text += " " + entry.path().filename().string();
        return text;
    }
    // The hash makes a change of content visible even when the size stays at 360. What is neither
    // link, folder nor regular file falls through to "special" without being opened, because
    // reading a FIFO that has no writer would block.
    if (fs::is_regular_file(status)) {
        std::vector<uint8_t> bytes = file_bytes(path);
        return "file of " + std::to_string(bytes.size()) + " bytes, " +
               std::to_string(std::hash<std::string>()(std::string(bytes.begin(), bytes.end())));
    }
    return "special";
}

// Everything under a folder, for proving that no save wrote there.
std::map<std::string, std::string> tree(const fs::path& root) {
    std::map<std::string, std::string> all;
    std::error_code ec;
    // The iterator does not enter symlinked folders by default, and an error turns it into the end
    // iterator, so a root that cannot be read gives an empty map.
    for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator();
         it.increment(ec))
        all[fs::relative(it->path(), root).string()] = describe(it->path());
    return all;
}

std::vector<uint8_t> random_bytes(std::size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> bytes(n);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
    return bytes;
}

// The input must be no longer than a score file, as the copy goes into a fixed-size array; a
// shorter one would leave zeros at the end.
HighScoreTable decoded(const std::vector<uint8_t>& bytes) {
    ScoreFileBytes raw{};
    std::copy(bytes.begin(), bytes.end(), raw.begin());
    return decode_scores(raw);
}

// Fills the first 30 bytes of each 36-byte record, 20 of name and 10 of date, and leaves the last
// 6, level and score, as they were. byte_at gets the offset in the whole file: with NO_NUL, record
// 0 starts at 'A', while record 1 starts at offset 36, and 36 % 26 = 10 gives 'K'.
std::vector<uint8_t> with_names(uint8_t (*byte_at)(int)) {
    std::vector<uint8_t> bytes = table_bytes(table_with_scores({900, 800, 700}));
    for (int rank = 0; rank < 10; ++rank)
        for (int i = 0; i < 30; ++i) bytes[static_cast<std::size_t>(rank * 36 + i)] = byte_at(rank * 36 + i);
    return bytes;
}

// Draws the table screen and leaves it with Esc at its first wait.
void show_and_leave() {
    headless_reset();
    headless_set_driver([](HeadlessWait) { headless_press("\x1b", headless_now()); });
    show_high_scores();
    headless_set_driver(nullptr);
}

// Where the save goes: Scores.dat replaced by the new file, the file a symlink there points at
// (the link staying), or nowhere: whatever stands at Scores.dat stays as it was.
enum class Save { lands, through_link, stays };

struct Hostile {
    const char* what;
    std::function<void(const fs::path& dir, const fs::path& outside)> plant;
    std::function<HighScoreTable()> loads_as;
    Save save;
};

const std::vector<uint8_t> VALID = table_bytes(table_with_scores({900, 800, 700}));
const std::vector<uint8_t> RANDOM = random_bytes(360, 7);
const std::vector<uint8_t> ALL_FF(360, 0xFF);
const std::vector<uint8_t> NO_NUL = with_names([](int i) { return static_cast<uint8_t>('A' + i % 26); });
// 1 + i % 31 stays within 1 to 31, so there is never a NUL that would end a field early.
const std::vector<uint8_t> CONTROL = with_names([](int i) { return static_cast<uint8_t>(1 + i % 31); });
const std::vector<uint8_t> OUT_OF_ORDER = table_bytes(table_with_scores({100, 900, 50, 0, 7000, 1, 1, 2}));

const Hostile CASES[] = {
    {"random bytes", [](auto d, auto) { write_bytes(d / "Scores.dat", RANDOM); }, [] { return decoded(RANDOM); },
     Save::lands},
    {"random bytes, wrong length", [](auto d, auto) { write_bytes(d / "Scores.dat", random_bytes(1000, 8)); },
     default_table, Save::lands},
    {"all 0xFF", [](auto d, auto) { write_bytes(d / "Scores.dat", ALL_FF); }, [] { return decoded(ALL_FF); },
     Save::lands},
    {"names without NUL", [](auto d, auto) { write_bytes(d / "Scores.dat", NO_NUL); }, [] { return decoded(NO_NUL); },
     Save::lands},
    {"control bytes", [](auto d, auto) { write_bytes(d / "Scores.dat", CONTROL); }, [] { return decoded(CONTROL); },
     Save::lands},
    {"scores out of order", [](auto d, auto) { write_bytes(d / "Scores.dat", OUT_OF_ORDER); },
     [] { return decoded(OUT_OF_ORDER); }, Save::lands},
    {"a folder where the file should be",
     [](auto d, auto) {
         fs::create_directory(d / "Scores.dat");
         write_bytes(d / "Scores.dat" / "inner", VALID);
     },
     default_table, Save::stays},
    {"a symlink to an outside folder", [](auto d, auto o) { fs::create_directory_symlink(o, d / "Scores.dat"); },
     default_table, Save::stays},
    {"a symlink to an outside file",
     [](auto d, auto o) {
         write_bytes(o / "theirs.dat", VALID);
         fs::create_symlink(o / "theirs.dat", d / "Scores.dat");
     },
     [] { return decoded(VALID); }, Save::through_link},
    {"a dangling symlink", [](auto d, auto o) { fs::create_symlink(o / "none", d / "Scores.dat"); }, default_table,
     Save::through_link},
    {"a FIFO", [](auto d, auto) { ::mkfifo((d / "Scores.dat").c_str(), 0600); }, default_table, Save::lands},
    {"a read-only file",
     [](auto d, auto) {
         // Replacing a file by rename needs write permission on its folder, not on the file, so
         // mode 0444 does not stop this save.
         write_bytes(d / "Scores.dat", VALID);
         ::chmod((d / "Scores.dat").c_str(), 0444);
     },
     [] { return decoded(VALID); }, Save::lands},
    {"an unreadable file",
     [](auto d, auto) {
         write_bytes(d / "Scores.dat", VALID);
         ::chmod((d / "Scores.dat").c_str(), 0);
     },
     default_table, Save::stays},
    {"a read-only score folder",
     [](auto d, auto) {
         write_bytes(d / "Scores.dat", VALID);
         ::chmod(d.c_str(), 0555);
     },
     [] { return decoded(VALID); }, Save::stays},
    {"a read-only folder above, no score folder",
     [](auto d, auto) {
         // The score folder goes first, while its parent can still be written; after the chmod it
         // could be neither removed nor created again.
         fs::remove(d);
         ::chmod(d.parent_path().c_str(), 0555);
     },
     default_table, Save::stays},
    {"a file where the score folder should be",
     [](auto d, auto) {
         fs::remove(d);
         write_bytes(d, VALID);
     },
     default_table, Save::stays},
};

// Loads, shows and saves over the planted file as an unprivileged user; returns what went wrong.
std::string survive(const Hostile& c) {
    ScoreFolder folder;
    const fs::path outside = folder.root() / "outside";
    fs::create_directory(outside);
    fs::create_directory(folder.dir());
    c.plant(folder.dir(), outside);
    // Taken after planting, so that a planted outside file counts as already there, and before the
    // load, so that a write made by loading or drawing would show as well.
    auto outside_before = tree(outside);
    const std::string target_before = describe(folder.file());
    std::string failures;

    high_scores = HighScoreTable{};
    load_scores();
    const HighScoreTable expected = c.loads_as();
    if (!same_table(high_scores, expected)) failures += "loaded table differs; ";

    show_and_leave();
    for (int rank = 1; rank <= 10; ++rank) {
        const std::string row = screen_row(23 + 3 * rank);
        // Every field stays in its own columns, whatever the bytes.
        for (int column : {41, 42, 43, 44, 45, 56, 57, 58, 59, 60, 66, 67, 68, 69, 70, 81})
            if (row[static_cast<std::size_t>(column - 1)] != ' ')
                failures += "rank " + std::to_string(rank) + " spills into column " + std::to_string(column) + "; ";
        const HighScoreEntry& e = expected.entries[rank - 1];
        // Index 70 is column 71, where the score starts. The largest value, 4294967295, has ten
        // digits and ends at column 80, which is why column 81 must stay blank.
        if (e.score != 0 && row.substr(70, std::to_string(e.score).size()) != std::to_string(e.score))
            failures += "rank " + std::to_string(rank) + " score not shown; ";
    }

    const int rank = qualifying_rank(1000);
    // Rank 0 means that 1000 does not qualify, as in a table full of 4294967295. The entry is then
    // put at rank 10, so that the save still has a changed table to write.
    insert_score(rank == 0 ? 10 : rank, "Eve", 1, 1000);
    const HighScoreTable saved = high_scores;
    save_scores();
    if (!same_table(high_scores, saved)) failures += "save changed the table in memory; ";
    auto outside_after = tree(outside);
    if (c.save == Save::lands) {
        if (describe(folder.file()).rfind("file of 360", 0) != 0 || file_bytes(folder.file()) != table_bytes(saved))
            failures += "save did not land: " + describe(folder.file()) + "; ";
    } else if (describe(folder.file()) != target_before) {
        failures += "what stood at Scores.dat changed to " + describe(folder.file()) + "; ";
    }
    if (c.save == Save::through_link) {
        const fs::path target = fs::read_symlink(folder.file());
        if (file_bytes(target) != table_bytes(saved)) failures += "save did not reach the link's target; ";
        // Saving into the link's target is allowed, so the target leaves both snapshots before
        // they are compared. For the dangling link the earlier snapshot has no such key, and
        // erasing a missing key does nothing.
        outside_before.erase(target.filename().string());
        outside_after.erase(target.filename().string());
    }
    if (outside_after != outside_before) failures += "something else was written outside the score folder; ";
    if (fs::is_directory(folder.dir()))
        for (const std::string& name : other_files(folder.dir())) failures += "left " + name + "; ";
    return failures;
}

TEST(ScoreHostileFiles, LoadShowAndSaveSurviveThem) {
    for (const Hostile& c : CASES) EXPECT_EQ(run_unprivileged([&] { return survive(c); }), "") << c.what;
}

TEST(ScoreHostileFiles, OddBytesShowAsGlyphsInTheirColumns) {
    high_scores = decoded(ALL_FF);
    show_and_leave();
    // Columns 21 to 80 hold name 20, gap 5, date 10, gap 5, level 5, gap 5 and score 10, together
    // 60. With all bytes 0xFF, level and score take the largest values that 2 and 4 bytes can
    // hold.
    EXPECT_EQ(screen_text(26, 21, 60),
              std::string(20, '\xFF') + std::string(5, ' ') + std::string(10, '\xFF') + "     65535     4294967295");
    high_scores = decoded(NO_NUL);
    show_and_leave();
    EXPECT_EQ(screen_text(26, 21, 20), "ABCDEFGHIJKLMNOPQRST");
    // The date starts at byte 20 of the record, 'A' + 20 = 'U', and goes back to A after the six
    // letters up to Z.
    EXPECT_EQ(screen_text(26, 46, 10), "UVWXYZABCD");
}

}  // namespace

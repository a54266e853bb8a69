/*
 * Writes the input out as the score file, loads it and drives the table screen with scripted keys,
 * then makes a score, level and name from the same bytes to rank, insert, save and load again. The
 * global high_scores is the state that every step changes, so copies are taken between steps and
 * compared afterwards. score_file has to come first, since its first call points the score folder
 * at a temporary one and sets up the constants.
 */
#include "score_fuzz_entry.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/settings.h"
#include "platform/headless/headless.h"
#include "scores/high_score_screen.h"
#include "scores/score_file.h"
#include "scores/score_paths.h"
#include "scores/score_table.h"

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "score fuzz check failed: %s\n", what);
    std::abort();
}

// One private score folder for the whole run, in memory when the machine has /dev/shm.
const std::string& score_file() {
    static const std::string path = [] {
        std::filesystem::path base =
            std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
        std::string pattern = (base / "kelvaran-fuzz-XXXXXX").string();
        // mkdtemp replaces the X's in pattern in place, so the setenv that follows passes on the
        // real folder name. APPDATA is set before init_constants and the path functions run, so
        // they see the temporary folder.
        check(::mkdtemp(pattern.data()) != nullptr, "temporary folder");
        ::setenv("APPDATA", pattern.c_str(), 1);
        init_constants();
        std::atexit([] { std::filesystem::remove_all(std::filesystem::path(score_directory()).parent_path()); });
        make_score_directory();
        return score_file_path();
    }();
    return path;
}

// Compares what the file would hold, so a difference that the encoding leaves out does not count.
bool same(const HighScoreTable& a, const HighScoreTable& b) { return encode_scores(a) == encode_scores(b); }

// Overwrites high_scores on the way, so it must be called before the table under test is loaded.
HighScoreTable defaults() {
    reset_scores();
    return high_scores;
}

ScoreFileBytes read_back() {
    ScoreFileBytes bytes{};
    // Opening at the end makes tellg give the file's length; the seek back to 0 is then needed
    // before reading.
    std::ifstream in(score_file(), std::ios::binary | std::ios::ate);
    check(in && in.tellg() == static_cast<std::streamoff>(SCORE_FILE_SIZE), "the saved file has 360 bytes");
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// The table screen, with the clear dialogue when the input's first byte asks for it.
void show_table(uint8_t choice) {
    headless_reset();
    int waits = 0;
    // Bit 0 opens the clear dialogue, then bit 1 answers y, bit 2 answers Esc and neither answers
    // n. A first byte of 3 presses c then y, 5 presses c then Esc, and 0 presses Esc at once.
    // Every later wait gets Esc, so the screen is asked to close.
    headless_set_driver([&](HeadlessWait) {
        ++waits;
        if (waits == 1 && (choice & 1))
            headless_press("c", headless_now());
        else if (waits == 2)
            headless_press((choice & 2) ? "y" : (choice & 4) ? "\x1b" : "n", headless_now());
        else
            headless_press("\x1b", headless_now());
    });
    show_high_scores();
    headless_set_driver(nullptr);
}

}  // namespace

void score_fuzz_one(const uint8_t* data, std::size_t size) {
    const std::string& path = score_file();
    const HighScoreTable default_table = defaults();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // Blanks the defaults left in memory, so that a load which did nothing would be noticed.
    high_scores = HighScoreTable{};
    load_scores();
    if (size == SCORE_FILE_SIZE) {
        ScoreFileBytes bytes{};
        std::memcpy(bytes.data(), data, size);
        check(encode_scores(high_scores) == bytes, "a 360-byte file is taken as it stands");
    } else {
        check(same(high_scores, default_table), "any other length gives the default table");
    }

    const HighScoreTable loaded = high_scores;
    show_table(size > 0 ? data[0] : 0);
    check(same(high_scores, loaded) || same(high_scores, default_table), "the screen only ever clears the table");

    // A score, level and name from the input's tail.
    uint32_t score = 0;
    // The last byte is the lowest: a two-byte input 01 02 gives 0x0102, or 258. Inputs under four
    // bytes leave the high bytes 0.
    for (std::size_t i = 0; i < 4 && i < size; ++i) score |= static_cast<uint32_t>(data[size - 1 - i]) << (8 * i);
    const uint16_t level = size > 5 ? static_cast<uint16_t>(data[size - 5] | data[size - 6] << 8) : 0;
    const std::string name(reinterpret_cast<const char*>(data), size < 24 ? size : 24);

    const HighScoreTable before = high_scores;
    const int rank = qualifying_rank(score);
    check(rank >= 0 && rank <= SCORE_RANKS, "rank in range");
    // Rank 0 means the score did not qualify, so every rank is checked; rank 3 checks ranks 1 and
    // 2. An equal score keeps its earlier place.
    for (int r = 1; r < (rank == 0 ? SCORE_RANKS + 1 : rank); ++r)
        check(before.entries[r - 1].score >= score, "no earlier rank has a lower score");
    if (rank > 0) {
        check(before.entries[rank - 1].score < score, "the rank's old score is lower");
        insert_score(rank, name, level, score);
        const HighScoreEntry& entry = high_scores.entries[rank - 1];
        check(entry.score == score && entry.level == level, "the entry holds its numbers");
        check(field_text(entry.name, SCORE_NAME_WIDTH) ==
                  std::string_view(name).substr(0, name.find('\0')).substr(0, SCORE_NAME_WIDTH),
              "the name follows the fixed-field rule");
        // Rank r must now hold what rank r - 1 held, and the old last entry is gone. Inserting at
        // the last rank moves nothing, so the loop does not run.
        for (int r = SCORE_RANKS; r > rank; --r)
            check(std::memcmp(&high_scores.entries[r - 1], &before.entries[r - 2], sizeof(HighScoreEntry)) == 0,
                  "the entries below moved down one");
    }

    const HighScoreTable saved = high_scores;
    save_scores();
    check(same(high_scores, saved), "saving leaves the table in memory");
    check(read_back() == encode_scores(saved), "the file holds the table");
    high_scores = HighScoreTable{};
    load_scores();
    check(same(high_scores, saved), "the saved file loads back as the same table");
}

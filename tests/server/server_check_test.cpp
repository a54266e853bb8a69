// The server's replay child draws nothing, the game's own replay draws every frame: both must come to
// the same verdict on every recording, kept as recorded or damaged.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <vector>

#include "score_fixtures.h"
#include "server_process.h"
#include "shell/play_back.h"

namespace {

// Each recording is read whole and joined by three damaged copies. Every case is then written to
// one scratch file for the server's --check-recording command, and the JSON that prints is
// compared field by field with what verify_recording reports in this process.
std::vector<uint8_t> read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ServerCheck, TheChildJudgesEveryRecordingAsTheDrawnReplayDoes) {
    const std::filesystem::path folder = make_temp_dir("server-check");
    const std::filesystem::path recordings = std::filesystem::path(KELVARAN_SOURCE_DIR) / "tests/data/recordings";
    std::vector<std::pair<std::string, std::vector<uint8_t>>> cases;
    for (const auto& entry : std::filesystem::directory_iterator(recordings)) {
        const std::vector<uint8_t> bytes = read_bytes(entry.path());
        const std::string name = entry.path().filename().string();
        cases.emplace_back(name, bytes);
        // A byte changed past the header lands in the journal: the replay differs, is cut short or refused.
        for (const std::size_t at : {bytes.size() / 3, bytes.size() / 2, bytes.size() - 20}) {
            std::vector<uint8_t> damaged = bytes;
            // XOR with a nonzero value always changes the byte, so no copy equals its original; a
            // 300-byte file is hit at 100, 150 and 280.
            damaged[at] ^= 0x41;
            cases.emplace_back(name + " damaged at " + std::to_string(at), damaged);
        }
    }
    // With no recordings the loop below would compare nothing.
    ASSERT_FALSE(cases.empty());
    int not_as_recorded = 0;
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const std::filesystem::path file = folder / "run.krec";
        // The unnamed stream closes at the end of the statement, so the bytes are on file before
        // the child reads them; opening truncates, so no tail of a longer case remains.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        std::string output;
        // A damaged recording must still exit with 0: the verdict is in the output, not the exit
        // status.
        ASSERT_EQ(run_server_command({"--check-recording"}, output, nullptr, file.c_str()), 0) << output;
        // With exceptions off, malformed output becomes a discarded value, which the next check
        // reports with its text.
        const auto child = nlohmann::json::parse(output, nullptr, false);
        ASSERT_TRUE(child.is_object()) << output;

        const ReplayReport drawn = verify_recording(name, bytes);
        if (drawn.outcome != ReplayOutcome::as_recorded) ++not_as_recorded;
        EXPECT_EQ(child["outcome"], static_cast<int>(drawn.outcome));
        EXPECT_EQ(child["games"], drawn.games);
        EXPECT_EQ(child["last_score"], drawn.last_score);
        EXPECT_EQ(child["last_level"], drawn.last_level);
        EXPECT_EQ(child["played_seconds"], drawn.played_seconds);
    }
    EXPECT_GT(not_as_recorded, 0) << "the damaged copies must reach the verdicts that refuse";
    // A failed ASSERT returns earlier and leaves the folder behind, with the failing run.krec if
    // one was written.
    std::filesystem::remove_all(folder);
}

}  // namespace

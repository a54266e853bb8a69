// What a replay costs against what the file could have recorded: real recordings beside the
// dearest file the reader takes for its size, and what the size limit allows a 2 MiB file.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "benches.h"
#include "dear_recording.h"
#include "platform/headless/headless.h"
#include "platform/journal/recording_format.h"
#include "score_fixtures.h"
#include "shell/play_back.h"

namespace {

// seconds holds the quickest run. answers stays 0 when the reader refuses the bytes.
struct Cost {
    std::size_t bytes = 0;
    uint64_t answers = 0;
    double seconds = 0;
};

// The answers are counted by a parse outside the clock. The timed call gets the raw bytes, so its
// figure includes the work of reading them as well as replaying them.
Cost cost_of(const std::vector<uint8_t>& bytes) {
    Cost cost;
    cost.bytes = bytes.size();
    RecordingFile file;
    std::string error;
    if (parse_recording(bytes.data(), bytes.size(), file, error)) cost.answers = file.answers;
    // Best of three: the figure is the replay's, not the machine's other work.
    for (int run = 0; run < 3; ++run) {
        // Reset before the clock starts, so every run begins alike and the reset is not counted.
        headless_reset(777);
        const auto start = std::chrono::steady_clock::now();
        verify_recording("bench.krec", bytes);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The first run is taken as it is, since no measured time would beat the initial 0.
        if (run == 0 || seconds < cost.seconds) cost.seconds = seconds;
    }
    return cost;
}

void print_row(const char* name, const Cost& c) {
    std::printf("  %-22s %9zu %10llu %9.2f %9.1f %9.3f\n", name, c.bytes, static_cast<unsigned long long>(c.answers),
                static_cast<double>(c.answers) / static_cast<double>(c.bytes), c.seconds * 1e9 / c.answers,
                c.seconds * 1000);
}

}  // namespace

void bench_recording_cost() {
    std::printf("recording cost: answers are turns of the game's loop (records and predicted answers)\n");
    std::printf("  %-22s %9s %10s %9s %9s %9s\n", "recording", "bytes", "answers", "per byte", "ns/answer", "ms");
    const std::filesystem::path recordings = std::filesystem::path(KELVARAN_SOURCE_DIR) / "tests/data/recordings";
    for (const char* name : {"whole-game.krec", "last-game.krec"})
        print_row(name, cost_of(file_bytes(recordings / name)));
    const DearRecording dear = dear_recording(file_bytes(recordings / "whole-game.krec"));
    if (dear.bytes.empty()) {
        std::printf("  no dearest file: %s\n", dear.error.c_str());
        return;
    }
    const Cost held = cost_of(dear.bytes);
    print_row("clock standing still", held);
    // Nanoseconds for one answer of the dearest file, the rate at which the size limit's answers
    // are priced below.
    const double dearest_ns = held.seconds * 1e9 / static_cast<double>(held.answers);
    const std::size_t size = 2u << 20;
    const uint64_t answers = recording_answers_limit(size);
    // The real-play figure replays the whole game again and scales its time by size: 0.01 s for a
    // 20,480-byte file becomes 1.02 s, as 2 MiB is 102.4 times larger.
    std::printf(
        "  a 2 MiB file may ask %llu answers and inflate to %zu bytes of records: at %.0f ns an answer,\n"
        "  %.2f s of replay at most (target 0.5 s); real play of that size takes about %.2f s\n",
        static_cast<unsigned long long>(answers), recording_records_limit(size), dearest_ns,
        static_cast<double>(answers) * dearest_ns * 1e-9,
        cost_of(file_bytes(recordings / "whole-game.krec")).seconds * size /
            static_cast<double>(std::filesystem::file_size(recordings / "whole-game.krec")));
}

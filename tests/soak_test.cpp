#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "monkey.h"

namespace {

// 200 sessions in slices, so CTest can run them side by side.
constexpr int SLICES = 8;
constexpr int SESSIONS_PER_SLICE = 25;

class MonkeySoak : public ::testing::TestWithParam<int> {};

TEST_P(MonkeySoak, SessionsSurvive) {
    // Process id and slice number keep slices that run at the same time out of each other's
    // folder.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("kelvaran-soak-" + std::to_string(::getpid()) + "-" + std::to_string(GetParam()));
    for (int i = 0; i < SESSIONS_PER_SLICE; ++i) {
        // Slices get adjoining seed ranges without overlap: slice 0 runs 1 to 25, slice 7 runs 176
        // to 200.
        uint64_t seed = 1 + static_cast<uint64_t>(GetParam()) * SESSIONS_PER_SLICE + i;
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::string failure = monkey_session(seed, dir.string());
        EXPECT_EQ(failure, "") << "replay with: build/release/tools/dev/soak " << seed << " 1";
    }
    std::filesystem::remove_all(dir);
}

// Named by the seeds the slice plays, which soak replays one by one.
INSTANTIATE_TEST_SUITE_P(Slices, MonkeySoak, ::testing::Range(0, SLICES), [](const auto& info) {
    const int first = 1 + info.param * SESSIONS_PER_SLICE;
    return "Seeds" + std::to_string(first) + "To" + std::to_string(first + SESSIONS_PER_SLICE - 1);
});

}  // namespace

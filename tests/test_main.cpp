#include <gtest/gtest.h>

#include "base/options.h"
#include "base/options_file.h"
#include "platform/headless/headless.h"
#include "platform/host/file_faults.h"
#include "shell/game_reset.h"

namespace {

// Every test starts as a new process with no options would: the game's long-lived state (options,
// palette, scores, last name, daily seeding) and the platform's (journal, key queue, clock, random
// source and its tape, save faults) as they are at start, whatever order the tests run in.
class FreshProcess : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        reset_game_state(GameOptions{}, RememberedOptions{});
        headless_reset();
        files_fail_at_step(0);
        files_choppy_writes(false);
    }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshProcess);
    return RUN_ALL_TESTS();
}

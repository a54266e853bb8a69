#include <gtest/gtest.h>

#include "base/options.h"
#include "play/board_palette.h"

namespace {

// The options and the board palette live as long as the game does: every test starts from the
// defaults, so one test's --palette or --wasd never reaches the next.
class DefaultOptions : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        options = GameOptions{};
        board_palette = *find_board_palette("classic");
    }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new DefaultOptions);
    return RUN_ALL_TESTS();
}

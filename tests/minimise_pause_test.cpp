#include <gtest/gtest.h>

#include "base/keys.h"
#include "base/settings.h"
#include "game_fixtures.h"
#include "maze/game_state.h"
#include "platform/common/pause_request.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "play/play_level.h"
#include "screen_reader.h"

namespace {

constexpr double T0 = HEADLESS_START_TIME;

// A corridor to walk along, far from the exit, and no pellet: only the clock and the keys count.
class MinimisePause : public ::testing::Test {
protected:
    void SetUp() override {
        headless_reset(7);
        attempt_limit_seconds = 300.0;
        make_walled_maze({1, 50}, {140, 20});
        open_run({2, 50}, {30, 50});
    }
};

// The window minimised at 2 s: the level pauses as for P, with the countdown running on, and the
// next key pressed afterwards resumes it.
TEST_F(MinimisePause, ARequestPausesLikeP) {
    headless_hold(SC_RIGHT, T0, -1);
    headless_press("x", T0 + 10.0);
    headless_hold(SC_ESCAPE, T0 + 10.25, -1);
    bool raised = false;
    double paused_at = 0;
    Cell paused_on{0, 0};
    headless_set_driver([&](HeadlessWait why) {
        if (why == HeadlessWait::idle && !raised && headless_now() >= T0 + 2.0) {
            pause_request_raise();
            raised = true;
        }
        if (why == HeadlessWait::any_key && paused_at == 0) {
            paused_at = headless_now();
            // The pause shows the player's square, never the trail without it.
            paused_on = player_on_screen();
        }
    });
    play_level();
    EXPECT_EQ(game.quit, 1);
    EXPECT_GE(paused_at, T0 + 2.0);
    EXPECT_LT(paused_at, T0 + 2.1);
    EXPECT_EQ(paused_on.y, 50);
    EXPECT_GE(paused_on.x, 20);
    // About 20 steps before the pause and 2 or 3 after: the player walked no further while paused.
    EXPECT_EQ(player_on_screen().y, 50);
    EXPECT_GE(player_on_screen().x, 23);
    EXPECT_LE(player_on_screen().x, 26);
    EXPECT_EQ(screen_text(74, 48, 6), "4 : 49");
}

// Shown again before the play loop looked, or raised on another screen and dropped on restoring:
// no pause, and nothing left over for a later level.
TEST_F(MinimisePause, ADroppedRequestPausesNothing) {
    pause_request_raise();
    pause_request_drop();
    headless_hold(SC_ESCAPE, T0 + 1.0, -1);
    bool paused = false;
    headless_set_driver([&](HeadlessWait why) {
        if (why == HeadlessWait::any_key) paused = true;
        if (why == HeadlessWait::idle && headless_now() >= T0 + 0.5 && headless_now() < T0 + 0.6) {
            pause_request_raise();
            pause_request_drop();
        }
    });
    play_level();
    EXPECT_FALSE(paused);
    EXPECT_EQ(game.quit, 1);
}

// The request reads as P held once, at the first test of P after an idle: never in the same pass
// it was raised in.
TEST(PauseRequest, IsTakenOnceAsPAfterAnIdle) {
    headless_reset();
    pause_request_raise();
    EXPECT_FALSE(sys_key_held(SC_P));
    sys_idle_until(HEADLESS_START_TIME + 1.0);
    EXPECT_LT(headless_now(), HEADLESS_START_TIME + 0.001);  // the idle ended at once
    EXPECT_FALSE(sys_key_held(SC_ESCAPE));
    EXPECT_TRUE(sys_key_held(SC_P));
    EXPECT_FALSE(sys_key_held(SC_P));
}

// An idle that ends late, with a movement step due: the step erases the player's square and the
// next pass draws it, so the pause waits for the idle after that one rather than showing no player.
TEST(PauseRequest, WaitsOutAStepTakenAfterTheIdle) {
    headless_reset();
    pause_request_raise();
    sys_idle_until(HEADLESS_START_TIME + 1.0);
    sys_checkpoint(0);
    EXPECT_FALSE(sys_key_held(SC_P));
    sys_idle_until(HEADLESS_START_TIME + 1.0);
    EXPECT_TRUE(sys_key_held(SC_P));
}

}  // namespace

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/colors.h"
#include "base/keys.h"
#include "base/options.h"
#include "base/settings.h"
#include "game_fixtures.h"
#include "maze/game_state.h"
#include "platform/common/random_tape.h"
#include "platform/common/screen_buffer.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "play/board.h"
#include "play/pellets.h"
#include "play/play_level.h"
#include "screen_reader.h"

namespace {

constexpr double T0 = HEADLESS_START_TIME;

// Entrance on the left edge, a corridor along row 50 crossed by one along column 5,
// and a one-cell pocket whose pellet never gets out but draws a number every step.
class PlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        headless_reset(7);
        attempt_limit_seconds = 300.0;
        make_walled_maze({1, 50}, {140, 20});
        open_run({2, 50}, {10, 50});
        open_run({5, 45}, {5, 55});
        maze_cell(game.grid, 20, 20) = CELL_OPEN;
        add_poison({20, 20});
    }
};

struct Phase {
    std::vector<int> keys;
    int steps;
};

struct MovementCase {
    const char* name;
    std::vector<Phase> phases;
    Cell expected;
    bool wasd = false;
};

void PrintTo(const MovementCase& c, std::ostream* out) { *out << c.name; }

class MovementTest : public PlayTest, public ::testing::WithParamInterface<MovementCase> {};

// Each phase holds its keys over that many movement steps (steps fall on T0 + 0.1 k).
TEST_P(MovementTest, HeldKeysGiveCell) {
    options.wasd = GetParam().wasd;
    int step = 0;
    for (const Phase& phase : GetParam().phases) {
        for (int key : phase.keys) headless_hold(key, T0 + 0.1 * step + 0.05, T0 + 0.1 * (step + phase.steps) + 0.05);
        step += phase.steps;
    }
    headless_hold(SC_ESCAPE, T0 + 0.1 * step + 0.07, -1);
    play_level();
    EXPECT_EQ(game.quit, 1);
    Cell at = player_on_screen();
    EXPECT_EQ(at.x, GetParam().expected.x);
    EXPECT_EQ(at.y, GetParam().expected.y);
    EXPECT_EQ(maze_cell(game.grid, GetParam().expected.x, GetParam().expected.y), CELL_TRAIL);
    // The pellets move in every step, also when the player is refused or stands still.
    EXPECT_EQ(sys_random_draws(), static_cast<uint64_t>(step));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MovementTest,
    ::testing::Values(
        MovementCase{"LeftBeatsUp", {{{SC_RIGHT}, 4}, {{SC_LEFT, SC_UP}, 1}}, {4, 50}},
        MovementCase{"LeftBeatsRight", {{{SC_RIGHT}, 4}, {{SC_LEFT, SC_RIGHT}, 1}}, {4, 50}},
        MovementCase{"UpBeatsDown", {{{SC_RIGHT}, 4}, {{SC_UP, SC_DOWN}, 1}}, {5, 49}},
        MovementCase{"BlockedLeftSuppressesUp", {{{SC_RIGHT}, 4}, {{SC_UP}, 1}, {{SC_LEFT, SC_UP}, 2}}, {5, 49}},
        MovementCase{"WallRefused", {{{SC_RIGHT}, 4}, {{SC_DOWN}, 8}}, {5, 55}},
        MovementCase{"OutOfEntranceRefused", {{{SC_LEFT}, 3}}, {1, 50}},
        MovementCase{"NoKeyStaysPut", {{{}, 5}}, {1, 50}},
        // --wasd: each letter is its arrow, and letters and arrows rank as the arrows do.
        MovementCase{"WasdLetters", {{{SC_D}, 4}, {{SC_S}, 3}, {{SC_W}, 1}}, {5, 52}, true},
        MovementCase{"WasdAOverArrowRight", {{{SC_D}, 4}, {{SC_A, SC_RIGHT}, 1}}, {4, 50}, true},
        MovementCase{"WasdArrowLeftOverD", {{{SC_D}, 4}, {{SC_LEFT, SC_D}, 1}}, {4, 50}, true},
        MovementCase{"WasdWOverArrowDown", {{{SC_RIGHT}, 4}, {{SC_W, SC_DOWN}, 1}}, {5, 49}, true},
        MovementCase{"WasdArrowUpOverS", {{{SC_RIGHT}, 4}, {{SC_UP, SC_S}, 1}}, {5, 49}, true},
        MovementCase{"WasdBlockedASuppressesUp", {{{SC_D}, 4}, {{SC_W}, 1}, {{SC_A, SC_UP}, 2}}, {5, 49}, true},
        MovementCase{"WasdBlockedLeftSuppressesW", {{{SC_D}, 4}, {{SC_W}, 1}, {{SC_LEFT, SC_W}, 2}}, {5, 49}, true},
        // Without it the letters do nothing, not even suppress the vertical arrows.
        MovementCase{"LettersIgnoredWithoutWasd", {{{SC_D}, 3}, {{SC_RIGHT, SC_S}, 4}}, {5, 50}},
        MovementCase{"AIgnoredWithoutWasd", {{{SC_RIGHT}, 4}, {{SC_A, SC_UP}, 1}}, {5, 49}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayTest, StepsComeEveryTenthOfASecondFromTheStart) {
    std::vector<double> step_times;
    uint64_t draws = 0;
    headless_set_driver([&](HeadlessWait) {
        if (sys_random_draws() != draws) step_times.push_back(headless_now());
        draws = sys_random_draws();
    });
    headless_hold(SC_RIGHT, T0, -1);
    headless_hold(SC_ESCAPE, T0 + 0.55, -1);
    play_level();
    ASSERT_EQ(step_times.size(), 5u);
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(step_times[k], T0 + 0.1 * (k + 1), 1e-6);
    EXPECT_EQ(player_on_screen(), (Cell{6, 50}));
}

// The loop may only rest once the player has been drawn: a rest right after a step would leave
// the window showing a headless trail for the whole tenth of a second.
TEST_F(PlayTest, PlayerIsDrawnWheneverTheLoopRests) {
    std::vector<Cell> seen;
    headless_set_driver([&](HeadlessWait why) {
        if (why == HeadlessWait::idle) seen.push_back(player_on_screen());
    });
    headless_hold(SC_RIGHT, T0 + 0.05, T0 + 0.35);
    headless_hold(SC_ESCAPE, T0 + 0.6, -1);
    play_level();
    ASSERT_FALSE(seen.empty());
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_NE(seen[i], (Cell{0, 0})) << "rest " << i;
    EXPECT_EQ(seen.back(), (Cell{4, 50}));
}

TEST_F(PlayTest, KeyTappedBetweenStepsIsMissed) {
    headless_hold(SC_RIGHT, T0 + 0.02, T0 + 0.08);
    headless_hold(SC_ESCAPE, T0 + 0.15, -1);
    play_level();
    EXPECT_EQ(player_on_screen(), (Cell{1, 50}));
    EXPECT_EQ(maze_cell(game.grid, 2, 50), CELL_OPEN);
}

TEST_F(PlayTest, StandingStillTimesOut) {
    play_level();
    EXPECT_EQ(game.died, 1);
    EXPECT_EQ(game.lives, 9);
    EXPECT_EQ(game.clean_run, 0);
    EXPECT_EQ(game.exit_reached, 0);
    EXPECT_GE(headless_now() - T0, 300.0);
    EXPECT_LT(headless_now() - T0, 300.2);
}

TEST_F(PlayTest, EscQuitsAndKeysPressedDuringTheAttemptAreDrained) {
    headless_press("a", T0 + 0.05);
    headless_hold(SC_RIGHT, T0 + 0.01, T0 + 0.3);
    headless_hold(SC_ESCAPE, T0 + 0.4, -1);
    play_level();
    EXPECT_EQ(game.quit, 1);
    EXPECT_EQ(game.died, 0);
    EXPECT_EQ(headless_queued_keys(), 0u);
}

TEST_F(PlayTest, WalkingOntoTheExitEndsInThePassAfterTheStep) {
    make_walled_maze({1, 50}, {140, 50});
    open_run({2, 50}, {139, 50});
    maze_cell(game.grid, 20, 20) = CELL_OPEN;
    add_poison({20, 20});
    uint64_t draws_at_end = 0;
    headless_hold(SC_RIGHT, T0, -1);
    play_level();
    draws_at_end = sys_random_draws();
    EXPECT_EQ(game.exit_reached, 1);
    EXPECT_EQ(game.died, 0);
    EXPECT_EQ(maze_cell(game.grid, 140, 50), CELL_TRAIL);
    EXPECT_EQ(player_on_screen(), (Cell{140, 50}));
    // 139 steps, and none in the pass that found the exit.
    EXPECT_EQ(draws_at_end, 139u);
}

// The board drawn cell by cell: walls dark cyan, every other code black; pellets not yet shown.
TEST_F(PlayTest, BoardColoursAndNoPelletBeforeItsFirstStep) {
    maze_cell(game.grid, 30, 30) = CELL_TRAIL;
    maze_cell(game.grid, 31, 30) = CELL_OPEN;
    add_bonus({31, 30});
    bool checked = false;
    headless_set_driver([&](HeadlessWait) {
        if (checked) return;
        checked = true;
        for (int x = 1; x <= MAZE_WIDTH; ++x) {
            for (int y = 1; y <= MAZE_HEIGHT; ++y) {
                if (x == 1 && y == 50) continue;  // the player
                uint32_t want = maze_cell(game.grid, x, y) == CELL_WALL ? COLOR_DARK_CYAN : COLOR_BLACK;
                ASSERT_TRUE(cell_painted({x, y}, want)) << x << "," << y;
            }
        }
        EXPECT_EQ(count_pixels(COLOR_RED) - 42, 0);  // only the exit arrow is red
        EXPECT_EQ(count_pixels(COLOR_YELLOW), 0);
        headless_set_held(SC_ESCAPE, true);
    });
    random_use_tape({0.0, 0.0});
    play_level();
    EXPECT_TRUE(checked);
}

struct ArrowCase {
    Cell cell;
    int dx, dy;  // direction the arrow points
};

// Three strokes a few pixels outside the cell: 42 pixels, tip 3 pixels from the centre, shaft 30.
std::vector<std::pair<int, int>> arrow_pixels(const ArrowCase& a) {
    int cx = cell_left(a.cell.x) + 2, cy = cell_top(a.cell.y) + 2;
    std::vector<std::pair<int, int>> px;
    // Axis along the pointing direction (u) and across it (v): tip at u = -3.
    for (int u = 3; u <= 30; ++u) px.push_back({cx - a.dx * u, cy - a.dy * u});
    for (int i = 1; i <= 7; ++i) {
        int u = 3 + i;
        px.push_back({cx - a.dx * u + a.dy * i, cy - a.dy * u + a.dx * i});
        px.push_back({cx - a.dx * u - a.dy * i, cy - a.dy * u - a.dx * i});
    }
    return px;
}

TEST(Arrows, AllFourOrientations) {
    struct Layout {
        Cell entrance, exit;
        ArrowCase green, red;
    };
    const Layout layouts[] = {
        {{1, 40}, {140, 60}, {{1, 40}, 1, 0}, {{140, 60}, -1, 0}},
        {{70, 1}, {30, 100}, {{70, 1}, 0, 1}, {{30, 100}, 0, -1}},
        // Corners: the left and right borders are tested before the top one.
        {{1, 1}, {140, 1}, {{1, 1}, 1, 0}, {{140, 1}, -1, 0}},
    };
    for (const Layout& l : layouts) {
        headless_reset(1);
        make_walled_maze(l.entrance, l.exit);
        headless_hold(SC_ESCAPE, T0, -1);
        play_level();
        for (auto [arrow, color] : {std::pair{l.green, COLOR_GREEN}, std::pair{l.red, COLOR_RED}}) {
            auto px = arrow_pixels(arrow);
            for (auto [x, y] : px) EXPECT_EQ(screen_pixel(x, y), color) << x << "," << y;
            EXPECT_EQ(count_pixels(color) - (color == COLOR_GREEN ? 25 - 9 : 0), 42);
        }
    }
}

// Pellet draws: poison in list order, then active bonus pellets; refused steps still draw.
TEST(Pellets, DrawOrderRefusalsAndEatenBonuses) {
    headless_reset(1);
    make_walled_maze({1, 50}, {140, 50});
    open_run({10, 10}, {10, 12});              // poison 1 in the middle: can go up or down
    open_run({20, 10}, {22, 10});              // poison 2 in the middle: left or right
    maze_cell(game.grid, 30, 30) = CELL_OPEN;  // poison 3: a pocket, every step refused
    open_run({40, 10}, {40, 11});              // bonus: down only
    open_run({50, 10}, {51, 10});              // eaten bonus: draws nothing
    add_poison({10, 11});
    add_poison({21, 10});
    add_poison({30, 30});
    add_poison({140, 50});  // on the exit and the entrance: outward steps leave the board
    add_poison({1, 50});
    add_bonus({40, 10});
    game.bonus[1] = BonusPellet{10, 50, 0};
    // up, right, left (refused), right and left (off the board), down
    random_use_tape({0.1, 0.3, 0.9, 0.3, 0.9, 0.6});
    move_pellets();
    EXPECT_EQ(random_tape_left(), 0u);
    EXPECT_EQ((Cell{game.poison[0].x, game.poison[0].y}), (Cell{10, 10}));
    EXPECT_EQ((Cell{game.poison[1].x, game.poison[1].y}), (Cell{22, 10}));
    EXPECT_EQ((Cell{game.poison[2].x, game.poison[2].y}), (Cell{30, 30}));
    EXPECT_EQ((Cell{game.poison[3].x, game.poison[3].y}), (Cell{140, 50}));
    EXPECT_EQ((Cell{game.poison[4].x, game.poison[4].y}), (Cell{1, 50}));
    EXPECT_EQ((Cell{game.bonus[0].x, game.bonus[0].y}), (Cell{40, 11}));
    EXPECT_EQ((Cell{game.bonus[1].x, game.bonus[1].y}), (Cell{50, 10}));
    EXPECT_TRUE(cell_painted({10, 10}, COLOR_RED));
    EXPECT_TRUE(cell_painted({10, 11}, COLOR_BLACK));
    EXPECT_TRUE(cell_painted({22, 10}, COLOR_RED));
    EXPECT_TRUE(cell_painted({40, 11}, COLOR_YELLOW));
    EXPECT_EQ(count_pixels(COLOR_RED), 50);
    EXPECT_EQ(count_pixels(COLOR_YELLOW), 25);
}

TEST(Pellets, HitsCostOneLifeAndEatEveryBonusOnTheTrail) {
    headless_reset(1);
    make_walled_maze({1, 50}, {140, 50});
    open_run({2, 50}, {6, 50});
    for (int x = 1; x <= 6; ++x) maze_cell(game.grid, x, 50) = CELL_TRAIL;
    add_poison({3, 50});
    add_poison({4, 50});
    add_bonus({3, 50});
    add_bonus({6, 50});
    game.lives = 5;
    check_hits();
    EXPECT_EQ(game.died, 1);
    EXPECT_EQ(game.lives, 4);
    EXPECT_EQ(game.clean_run, 0);
    EXPECT_EQ(game.bonus[0].active, 0);
    EXPECT_EQ(game.bonus[1].active, 0);
    EXPECT_TRUE(cell_painted({3, 50}, COLOR_GREEN));
    EXPECT_TRUE(cell_painted({6, 50}, COLOR_GREEN));
}

// The player walks right from the entrance; what counts is where the pellet stands after both moved.
TEST_F(PlayTest, PoisonOntoTheCellJustLeftKillsLeavingTheCellSteppedOntoDoesNot) {
    struct Case {
        Cell pellet;
        double first, second;  // the pellet's two draws
        int died;
    };
    // Below (2,50): refused down, then up onto the trail. On (3,50): refused up, then down into its pocket.
    const Case cases[] = {{{2, 51}, 0.5, 0.0, 1}, {{3, 50}, 0.0, 0.5, 0}};
    for (const Case& c : cases) {
        SetUp();
        game.poison_count = 0;
        maze_cell(game.grid, c.pellet.x, c.pellet.y) = CELL_OPEN;
        maze_cell(game.grid, 3, 51) = CELL_OPEN;
        add_poison(c.pellet);
        random_use_tape({c.first, c.second});
        headless_hold(SC_RIGHT, T0, -1);
        headless_hold(SC_ESCAPE, T0 + 0.25, -1);
        play_level();
        EXPECT_EQ(game.died, c.died);
        EXPECT_EQ(game.lives, 10 - c.died);
    }
}

TEST_F(PlayTest, PoisonAndTimeOutInOnePassCostOneLife) {
    game.poison_count = 0;
    add_poison({2, 50});
    // Up into the wall for 2,998 steps, then left onto the entrance in the step at 299.9 s. P held
    // in that step pauses until past 300 s, so the next pass finds the poison and the time-out together.
    std::vector<double> tape(2998, 0.0);
    tape.push_back(0.9);
    random_use_tape(tape);
    headless_set_driver([](HeadlessWait why) {
        if (why == HeadlessWait::idle && sys_random_draws() == 2998) headless_set_held(SC_P, true);
        if (why != HeadlessWait::any_key) return;
        // A pause in a pass without that step resumes at once, P still down.
        if (sys_random_draws() < 2999) {
            headless_press("x", headless_now());
            return;
        }
        headless_set_held(SC_P, false);
        headless_press("x", T0 + 300.5);
    });
    play_level();
    EXPECT_EQ(random_tape_left(), 0u);
    EXPECT_EQ((Cell{game.poison[0].x, game.poison[0].y}), (Cell{1, 50}));
    EXPECT_GE(headless_now() - T0, 300.5);
    EXPECT_EQ(game.died, 1);
    EXPECT_EQ(game.lives, 9);
}

TEST_F(PlayTest, PauseWaitsForANewKeyWhileTheCountdownRuns) {
    headless_press("a", T0 + 0.04);
    headless_hold(SC_P, T0 + 0.05, T0 + 0.06);
    headless_press("x", T0 + 10.0);
    headless_hold(SC_ESCAPE, T0 + 10.45, -1);
    uint64_t draws_during_pause = 0;
    headless_set_driver([&](HeadlessWait why) {
        if (why == HeadlessWait::any_key) draws_during_pause = sys_random_draws();
    });
    play_level();
    EXPECT_EQ(game.quit, 1);
    EXPECT_EQ(draws_during_pause, 0u);  // paused before the first step
    EXPECT_EQ(screen_text(74, 48, 6), "4 : 49");
    EXPECT_EQ(sys_random_draws(), 5u);  // steps at 10.0 ... 10.4
}

TEST_F(PlayTest, PausePastTheTimeLimitEndsByTimeOut) {
    headless_hold(SC_P, T0 + 0.05, T0 + 0.06);
    headless_press("x", T0 + 400.0);
    play_level();
    EXPECT_EQ(game.died, 1);
    EXPECT_EQ(game.lives, 9);
    EXPECT_EQ(sys_random_draws(), 0u);
}

TEST_F(PlayTest, CountdownText) {
    std::vector<std::pair<double, std::string>> shown;
    headless_set_driver([&](HeadlessWait) { shown.push_back({headless_now() - T0, screen_text(74, 1, 100)}); });
    play_level();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front().second.substr(47, 6), "5 : 00");
    bool seen_2_05 = false, seen_1_07 = false;
    for (const auto& [elapsed, row] : shown) {
        int r = static_cast<int>(std::floor(300.0 - elapsed));
        char want[16];
        std::snprintf(want, sizeof want, "%d : %02d", r / 60, r % 60);
        ASSERT_EQ(row, std::string(47, ' ') + want + std::string(47, ' ')) << elapsed;
        seen_2_05 |= r == 125;
        seen_1_07 |= r == 67;
    }
    EXPECT_TRUE(seen_2_05);
    EXPECT_TRUE(seen_1_07);
    EXPECT_EQ(screen_text(74, 48, 6), "0 : 00");
}

}  // namespace

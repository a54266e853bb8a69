/*
 * Plays whole games through main_menu on the headless machine and compares the screens shown and
 * the state of the global `game` with what is expected; the intro, death and level-complete
 * screens are also run alone. GameScript acts as the player: at each key wait it reads the screen,
 * queues a key for a moment later and records a Visit, while an Autopilot does the walking at idle
 * waits. The tests then check the list of visits. `game`, the virtual clock, the key queue and the
 * driver are shared state, so headless_reset comes first, then the test's own setup and driver,
 * then the call into the game.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "autopilot.h"
#include "base/colors.h"
#include "base/keys.h"
#include "base/settings.h"
#include "base/text.h"
#include "flow/death_screen.h"
#include "flow/level_complete_screen.h"
#include "flow/level_intro_screen.h"
#include "flow/run_game.h"
#include "game_fixtures.h"
#include "maze/game_state.h"
#include "maze/maze_generator.h"
#include "platform/common/random_tape.h"
#include "platform/common/screen_buffer.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "score_fixtures.h"
#include "screen_reader.h"
#include "shell/main_menu.h"

namespace {

// The virtual clock's reading when a screen called right after headless_reset starts. A prompt
// answered one second into its wait therefore ends at T0 + 1, which is how tests tell which key
// was taken.
constexpr double T0 = HEADLESS_START_TIME;

enum class Screen { title, intro, play, level_complete, death, game_over, name_entry, other };

bool row_has(int row, const std::string& text) { return screen_row(row).find(text) != std::string::npos; }

// Tells the screen from fixed rows of text. The order matters where texts overlap: "= = =   L E V
// E L   C O M P L E T E   = = =" also holds "L E V E L", so level_complete is tested before intro,
// or a finished level would be taken for a new one.
Screen current_screen() {
    if (screen_text(27, 44, 13) == "KELVARAN 1.02") return Screen::title;
    if (row_has(40, "Enter your name:")) return Screen::name_entry;
    if (row_has(1, "G A M E   O V E R")) return Screen::game_over;
    if (row_has(1, "C O M P L E T E")) return Screen::level_complete;
    if (row_has(1, "Y O U   D I E D")) return Screen::death;
    if (row_has(1, "L E V E L")) return Screen::intro;
    if (row_has(74, " : ")) return Screen::play;
    return Screen::other;
}

// A blank row gives an empty string: find_last_not_of returns npos, npos + 1 wraps to 0, and the
// first erase then clears the whole text.
std::string trimmed_row(int row) {
    std::string text = screen_row(row);
    text.erase(text.find_last_not_of(' ') + 1);
    text.erase(0, text.find_first_not_of(' '));
    return text;
}

// Scores go to a private folder so no test touches a real score file.
class FlowTest : public ::testing::Test {
protected:
    // APPDATA is set before init_constants, and TearDown repeats that order after unsetting it.
    // The 300-second limit bounds an attempt; the test of Esc on the last life counts on it when
    // it waits 400 seconds.
    void SetUp() override {
        dir = make_temp_dir("flow");
        ::setenv("APPDATA", dir.c_str(), 1);
        init_constants();
        attempt_limit_seconds = 300.0;
    }
    void TearDown() override {
        ::unsetenv("APPDATA");
        init_constants();
        std::filesystem::remove_all(dir);
    }
    // Made anew for each test and removed after it. The tests look in its Kelvaran folder for
    // Scores.dat and last-game.krec, so a file found there comes from the running test.
    std::filesystem::path dir;
};

// What `game` held at one key wait, copied because the game goes on changing it. On the
// level-complete screen the score already includes that level's points; on a death screen the lost
// life is already taken off.
struct Visit {
    Screen screen;
    uint16_t level;
    uint32_t score;
    uint8_t lives;
    int32_t clean_run;
    std::string message;  // the line that matters on that screen
};

// Drives a whole game from the title: walks to the exit on the levels listed, stands still
// on the others, types a name when asked, and leaves the menu on the second title visit.
struct GameScript {
    // Asked once per attempt, at the intro or death screen before it. `attempt` counts from 0 over
    // the whole game and does not restart with a level.
    std::function<bool(uint16_t level, int attempt)> walk = [](uint16_t, int) { return false; };
    std::vector<Visit> visits;
    Autopilot pilot;
    int titles = 0, attempts = 0;
    std::vector<Cell> walked;  // the path of the last walked attempt

    // Called at each wait of the game. An idle wait goes to the pilot and leaves no visit; any
    // other wait queues one answer and adds one visit, so a test that must keep a wait out of the
    // list has to handle it before calling this.
    void operator()(HeadlessWait why) {
        if (why == HeadlessWait::idle) {
            autopilot_on_idle(pilot);
            return;
        }
        Screen s = current_screen();
        // The key has to come due after the wait began: the prompts drain whatever was typed
        // before them, so a key stamped earlier would be lost.
        double t = headless_now() + 0.5;
        std::string message;
        switch (s) {
            case Screen::title:
                // The first title visit gets Enter and starts a game; the second gets Esc, which
                // makes main_menu return and ends the run.
                headless_press(titles++ == 0 ? "\r" : "\x1b", t);
                break;
            case Screen::intro:
            case Screen::death:
                message = trimmed_row(s == Screen::intro ? 36 : 34);
                headless_press("\r", t);
                // The maze of the coming attempt already exists at this prompt, so its path can be
                // planned now. `walking` is assigned after autopilot_start so that the script's
                // choice is the one that stands.
                autopilot_start(pilot);
                pilot.walking = walk(game.level, attempts++);
                // Left alone by attempts that stand still, so after a game that walks level 1 and
                // idles on level 2 it still holds the level 1 path.
                if (pilot.walking) walked = pilot.path;
                break;
            case Screen::level_complete:
                // The five result rows in one string: trail, bonuses, clean run, level score and
                // total. Tests search it or compare its beginning.
                message = trimmed_row(28) + "|" + trimmed_row(32) + "|" + trimmed_row(36) + "|" + trimmed_row(40) +
                          "|" + trimmed_row(44);
                headless_press("\r", t);
                break;
            case Screen::name_entry:
                headless_type("ann\r", t);
                break;
            default:
                headless_press("\r", t);
        }
        // Recorded after the answer is queued but before the game can read it, so the values
        // belong to the screen being shown.
        visits.push_back({s, game.level, game.score, game.lives, game.clean_run, message});
    }
};

// Poison wandering onto a long trail is part of the game, so not every walk gets through:
// find the first seed whose walked attempt (after `idle_attempts` attempts standing still)
// reaches the exit. The search is deterministic, and follows any change to the generator.
uint64_t walkable_seed(int idle_attempts) {
    // Returns 0 when none of the 300 seeds works, so callers assert a nonzero seed. The probe
    // stops when the first walked attempt ends; a test repeats the result by resetting to the same
    // seed and making the same walking choices up to that point.
    for (uint64_t seed = 1; seed <= 300; ++seed) {
        headless_reset(seed);
        GameScript script;
        script.walk = [=](uint16_t, int attempt) { return attempt >= idle_attempts; };
        bool reached = false;
        headless_set_driver([&](HeadlessWait why) {
            Screen s = why == HeadlessWait::idle ? Screen::play : current_screen();
            // Checked before the script runs, because the script raises `attempts` on the death
            // screen. With idle_attempts = 1, the intro makes it 1; the death after the idle
            // attempt sees 1 > 1, false, and goes on; the walked attempt makes it 2, so another
            // death sees 2 > 1 and the seed is given up.
            if (s == Screen::level_complete || (s == Screen::death && script.attempts > idle_attempts)) {
                reached = s == Screen::level_complete;
                // Unwinds out of main_menu from inside the wait, so the rest of the game need not
                // be played for each seed. The catch below takes this type alone; other exceptions
                // still fail the test.
                throw HeadlessScriptEnd("probe done");
            }
            script(why);
        });
        try {
            main_menu();
        } catch (const HeadlessScriptEnd&) {
        }
        if (reached) return seed;
    }
    return 0;
}

// Level 1 is walked without a death, then all ten lives are lost standing still on level 2, which
// covers each kind of screen change in an ordinary game.
TEST_F(FlowTest, WholeGameFromTheTitle) {
    const uint64_t seed = walkable_seed(0);
    ASSERT_NE(seed, 0u);
    headless_reset(seed);
    GameScript script;
    script.walk = [](uint16_t level, int) { return level == 1; };
    headless_set_driver(std::ref(script));
    main_menu();

    const auto& v = script.visits;
    // The shortest list is title, intro, level complete, intro, nine deaths, one closing screen
    // and the title: 1 + 1 + 1 + 1 + 9 + 1 + 1 = 15. The fatal check keeps the indexing below
    // within the list.
    ASSERT_GE(v.size(), 15u);
    std::size_t i = 0;
    EXPECT_EQ(v[i++].screen, Screen::title);
    ASSERT_EQ(v[i].screen, Screen::intro);
    EXPECT_EQ(v[i].level, 1);
    EXPECT_EQ(v[i].lives, 10);
    EXPECT_EQ(v[i].score, 0u);
    EXPECT_EQ(v[i].clean_run, 1);
    EXPECT_EQ(v[i++].message, "Please wait, generating maze...");

    ASSERT_EQ(v[i].screen, Screen::level_complete);
    // On level 1 each cell of the walked path is worth 5 points, so the expected text comes from
    // the pilot's path and holds for whichever seed was found.
    const uint32_t cells = static_cast<uint32_t>(script.walked.size());
    const Visit& done = v[i++];
    const std::string path_line =
        "Path covered = " + std::to_string(cells) + " blocks = " + std::to_string(cells * 5) + " points.";
    EXPECT_EQ(done.message.substr(0, path_line.size()), path_line);
    EXPECT_NE(done.message.find("Clean run (no deaths) x2 bonus: Yes"), std::string::npos);
    EXPECT_EQ(done.level, 1);
    EXPECT_EQ(done.lives, 10);
    // The clean run doubles everything. For 120 cells and one bonus eaten on the way: 120 * 5 +
    // 1000 = 1600, doubled 3200; 3200 - 1200 = 2000, a multiple of 2000. How many bonuses lie on
    // the path depends on the seed, so only the remainder is fixed.
    EXPECT_GE(done.score, cells * 5 * 2);
    EXPECT_EQ((done.score - cells * 10) % 2000, 0u);  // plus 1000 per bonus eaten, doubled
    const uint32_t level_one_score = done.score;
    EXPECT_NE(done.message.find("TOTAL SCORE = " + std::to_string(level_one_score)), std::string::npos);

    ASSERT_EQ(v[i].screen, Screen::intro);
    EXPECT_EQ(v[i].level, 2);
    EXPECT_EQ(v[i++].clean_run, 1);
    // Ten lives give nine death screens: the tenth loss goes to the closing screens instead.
    // Losses leave the score alone but clear clean_run.
    for (int lost = 1; lost <= 9; ++lost, ++i) {
        ASSERT_EQ(v[i].screen, Screen::death) << lost;
        EXPECT_EQ(v[i].level, 2);
        EXPECT_EQ(v[i].lives, 10 - lost);
        EXPECT_EQ(v[i].clean_run, 0);
        EXPECT_EQ(v[i].score, level_one_score);
        EXPECT_EQ(v[i].message, lost == 9 ? "You have one life left."
                                          : "You have " + std::to_string(10 - lost) + " lives remaining.");
    }
    ASSERT_TRUE(v[i].screen == Screen::game_over || v[i].screen == Screen::name_entry);
    EXPECT_EQ(v[i].lives, 0);
    EXPECT_EQ(v[i].level, 2);
    EXPECT_EQ(v[i].score, level_one_score);
    ++i;
    ASSERT_LT(i, v.size());
    EXPECT_EQ(v.back().screen, Screen::title);
    EXPECT_EQ(script.titles, 2);
}

TEST_F(FlowTest, LostLifeKeepsTheLevelUncleanEvenWhenTheExitIsReachedLater) {
    const uint64_t seed = walkable_seed(1);
    ASSERT_NE(seed, 0u);
    headless_reset(seed);
    GameScript script;
    // Level 1: stand still once, then walk; level 2: Esc at the first pass.
    script.walk = [](uint16_t level, int attempt) { return level == 1 && attempt >= 1; };
    headless_set_driver([&](HeadlessWait why) {
        // Esc is held, not queued, and from the first idle wait of level 2, when its intro has
        // already been answered and recorded.
        if (why == HeadlessWait::idle && game.level == 2) headless_set_held(SC_ESCAPE, true);
        script(why);
    });
    main_menu();
    std::vector<Screen> seen;
    for (const Visit& v : script.visits) seen.push_back(v.screen);
    // No second intro follows the death: an attempt after a lost life goes on with the same level,
    // and an intro shows only when a new level opens.
    const std::vector<Screen> want = {Screen::title,          Screen::intro, Screen::death,
                                      Screen::level_complete, Screen::intro, Screen::title};
    ASSERT_EQ(seen, want);
    const Visit& death = script.visits[2];
    EXPECT_EQ(death.level, 1);
    EXPECT_EQ(death.clean_run, 0);
    const Visit& done = script.visits[3];
    EXPECT_EQ(done.level, 1);
    EXPECT_EQ(done.clean_run, 0);
    EXPECT_NE(done.message.find("Clean run (no deaths) x2 bonus: No"), std::string::npos);
    // The new level's intro sets clean_run back to 1, so a death on level 1 costs that level's
    // bonus and not the next one's.
    EXPECT_EQ(script.visits[4].level, 2);
    EXPECT_EQ(script.visits[4].clean_run, 1);
    // Esc ends the game without a game-over screen: nothing offered to the table.
    EXPECT_FALSE(std::filesystem::exists(dir / "Kelvaran" / "Scores.dat"));
}

TEST_F(FlowTest, EscInTheFirstAttemptReturnsAtOnce) {
    headless_reset(5);
    GameScript script;
    headless_set_driver([&](HeadlessWait why) {
        // Set at the first idle wait, so the attempt ends with no life lost and the title follows
        // the intro directly.
        if (why == HeadlessWait::idle) headless_set_held(SC_ESCAPE, true);
        script(why);
    });
    main_menu();
    std::vector<Screen> seen;
    for (const Visit& v : script.visits) seen.push_back(v.screen);
    EXPECT_EQ(seen, (std::vector<Screen>{Screen::title, Screen::intro, Screen::title}));
    EXPECT_EQ(game.quit, 1);
    // Nothing offered to the table; the game is kept to be watched again.
    EXPECT_FALSE(std::filesystem::exists(dir / "Kelvaran" / "Scores.dat"));
    EXPECT_TRUE(std::filesystem::exists(dir / "Kelvaran" / "last-game.krec"));
}

// Esc held in the pass that takes the last life: no game-over screen, nothing offered to the table.
TEST_F(FlowTest, EscWithTheLastLifeLostEndsWithoutTheGameOverScreen) {
    headless_reset(3);
    GameScript script;
    // The tenth attempt pauses at once; Esc, pressed past the time limit, ends the pause and is
    // still held when that pass finds the time-out.
    headless_set_driver([&](HeadlessWait why) {
        // The pause's wait is answered here and kept from the script, which would otherwise record
        // a visit for it. 400 seconds is more than the 300-second limit however early in the
        // attempt the pause began.
        if (why == HeadlessWait::any_key) {
            headless_set_held(SC_P, false);
            headless_hold(SC_ESCAPE, headless_now() + 400, -1);
            return;
        }
        script(why);
        // The script raises `attempts` at the intro and at each of the nine death screens, so 10
        // means the last life is in play.
        if (why == HeadlessWait::idle && script.attempts == 10) headless_set_held(SC_P, true);
    });
    main_menu();
    std::vector<Screen> seen;
    for (const Visit& v : script.visits) seen.push_back(v.screen);
    std::vector<Screen> want = {Screen::title, Screen::intro};
    // Nine deaths and then the title: the tenth loss happened, as lives == 0 shows below, but Esc
    // in the same pass skips the game-over screen.
    want.insert(want.end(), 9, Screen::death);
    want.push_back(Screen::title);
    EXPECT_EQ(seen, want);
    EXPECT_EQ(game.lives, 0);
    EXPECT_EQ(game.quit, 1);
}

// Holds P for the step onto the exit, so that a test can act between that step and the pass that
// finds the player on the exit (the play loop runs that pass at once, without resting in between).
struct FinalStepPause {
    // Runs once, after the step onto the exit and before the pass that notices it.
    std::function<void()> act;
    // `armed` is set once P goes down, `done` once `act` has run; after that the object handles no
    // more waits.
    bool armed = false, done = false;

    // After the script has seen this wait; true when the wait was handled here.
    bool operator()(HeadlessWait why, const Autopilot& pilot) {
        // One step is left when `at` is the last index but one: with a path of 10 cells the exit
        // is index 9, and at = 8 gives 8 + 2 == 10.
        if (why == HeadlessWait::idle && !armed && pilot.walking && pilot.at + 2 == pilot.path.size()) {
            headless_set_held(SC_P, true);
            armed = true;
        }
        if (why != HeadlessWait::any_key || !armed || done) return false;
        // Paused in a pass without a step: resume and keep P down for the step.
        if (sys_random_draws() != pilot.draws_seen) {
            headless_set_held(SC_P, false);
            act();
            done = true;
        }
        // A key is needed to leave the pause in both cases; it is due at once because the wait has
        // already begun.
        headless_press("x", headless_now());
        return true;
    }
};

// Esc wins over the exit: exit_reached is set in that pass, yet no level-complete screen shows and
// no points are given.
TEST_F(FlowTest, EscInThePassThatFindsTheExitScoresNothing) {
    const uint64_t seed = walkable_seed(0);
    ASSERT_NE(seed, 0u);
    headless_reset(seed);
    GameScript script;
    script.walk = [](uint16_t, int) { return true; };
    FinalStepPause pause{[] { headless_set_held(SC_ESCAPE, true); }};
    headless_set_driver([&](HeadlessWait why) {
        // A pause is offered to FinalStepPause first, so the script neither answers nor records
        // it. At idle waits the order is reversed below: the pilot acts first, and `pause` then
        // judges from its current position.
        if (why == HeadlessWait::any_key && pause(why, script.pilot)) return;
        script(why);
        pause(why, script.pilot);
    });
    main_menu();
    ASSERT_TRUE(pause.done);
    std::vector<Screen> seen;
    for (const Visit& v : script.visits) seen.push_back(v.screen);
    EXPECT_EQ(seen, (std::vector<Screen>{Screen::title, Screen::intro, Screen::title}));
    EXPECT_EQ(game.exit_reached, 1);
    EXPECT_EQ(game.quit, 1);
    EXPECT_EQ(game.score, 0u);
}

// The exit found in the same pass as a lost life: the level is scored (not doubled) and the
// next attempt opens the next level on a fresh maze.
TEST_F(FlowTest, ExitAndLostLifeInOnePassMovesOnToTheNextLevel) {
    const uint64_t seed = walkable_seed(0);
    ASSERT_NE(seed, 0u);
    headless_reset(seed);
    GameScript script;
    script.walk = [](uint16_t level, int) { return level == 1; };
    // Right after the step onto the exit, a poison pellet on the cell just left: the next pass finds both.
    FinalStepPause pause{[&] {
        // The pilot has seen no idle wait since the step, so `at` still points at the cell before
        // the exit and not at the exit itself.
        Cell behind = script.pilot.path[script.pilot.at];
        game.poison[0] = PoisonPellet{static_cast<uint8_t>(behind.y), static_cast<uint8_t>(behind.x)};
    }};
    headless_set_driver([&](HeadlessWait why) {
        if (why == HeadlessWait::any_key && pause(why, script.pilot)) return;
        script(why);
        pause(why, script.pilot);
        // Ends the game on level 2 once its intro has been recorded, which is all the test needs
        // from it.
        if (why == HeadlessWait::idle && game.level == 2) headless_set_held(SC_ESCAPE, true);
    });
    main_menu();
    ASSERT_TRUE(pause.done);
    std::vector<Screen> seen;
    for (const Visit& v : script.visits) seen.push_back(v.screen);
    // No death screen appears although a life is lost: the level-complete screen takes its place,
    // and the lost life shows only in lives == 9 and the missing bonus.
    ASSERT_EQ(seen, (std::vector<Screen>{Screen::title, Screen::intro, Screen::level_complete, Screen::intro,
                                         Screen::title}));
    const Visit& done = script.visits[2];
    EXPECT_EQ(done.lives, 9);
    EXPECT_NE(done.message.find("x2 bonus: No"), std::string::npos);
    EXPECT_EQ(script.visits[3].level, 2);
    EXPECT_EQ(script.visits[3].lives, 9);
}

// One result screen: the state set up before it, the five rows it must print and the total it must
// leave in game.score.
struct ScoringCase {
    uint16_t level;
    int trail_cells;
    int eaten;
    int32_t clean_run;
    uint32_t score_before;
    std::vector<std::string> rows;  // rows 28, 32, 36, 40, 44
    uint32_t score_after;
};

// Named by what the case holds: the level and whether it was a clean run.
std::string scoring_case_name(const ScoringCase& c) {
    return "Level" + std::to_string(c.level) + (c.clean_run ? "Clean" : "WithDeaths");
}

// GoogleTest finds this overload through the type's namespace and uses it to name the case in
// failure messages; without it the struct would be printed as raw bytes.
void PrintTo(const ScoringCase& c, std::ostream* out) {
    *out << scoring_case_name(c) << ", trail " << c.trail_cells << ", eaten " << c.eaten << ", score " << c.score_before
         << " to " << c.score_after;
}

class ScoringTest : public FlowTest, public ::testing::WithParamInterface<ScoringCase> {};

TEST_P(ScoringTest, ScreenAndTotal) {
    const ScoringCase& c = GetParam();
    headless_reset(1);
    make_walled_maze({1, 50}, {140, 50});
    // Lays the trail in lines of 138 cells, x from 2 to 139: i = 137 lands on (139, 2) and i = 138
    // on (2, 3). That keeps clear of x = 1 and x = 140, the two cells given to make_walled_maze,
    // and the longest trail, 7000 cells, ends at (101, 52).
    for (int i = 0; i < c.trail_cells; ++i) maze_cell(game.grid, 2 + i % 138, 2 + i / 138) = CELL_TRAIL;
    // A bonus counts as eaten when it is no longer active, so the first `eaten` ones are switched
    // off.
    for (int j = 0; j < BONUS_COUNT; ++j) game.bonus[j].active = j < c.eaten ? 0 : 1;
    game.level = c.level;
    game.clean_run = c.clean_run;
    game.score = c.score_before;
    headless_press("\r", T0);  // typed before the prompt: drained
    bool waited = false;
    headless_set_driver([&](HeadlessWait) {
        // Only the first wait is answered, one second in. Had the Enter typed beforehand been
        // taken, the clock would still read T0 at the end and the last check would fail.
        if (!waited) headless_press("\r", headless_now() + 1);
        waited = true;
    });
    level_complete_screen();
    const int rows[] = {28, 32, 36, 40, 44};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(trimmed_row(rows[k]), c.rows[k]);
        EXPECT_EQ(first_printed_column(rows[k]), center_column(c.rows[k]));
        EXPECT_EQ(screen_text_cell(rows[k], center_column(c.rows[k])).foreground, k == 4 ? COLOR_RED : COLOR_WHITE);
    }
    EXPECT_EQ(trimmed_row(48), "Press Enter to continue...");
    EXPECT_EQ(first_printed_column(48), 38);
    EXPECT_EQ(trimmed_row(1), "= = =   L E V E L   C O M P L E T E   = = =");
    EXPECT_EQ(screen_text_cell(24, 29).foreground, COLOR_GREEN);
    EXPECT_EQ(first_printed_column(25), 0);
    EXPECT_EQ(first_printed_column(52), 29);
    EXPECT_EQ(game.score, c.score_after);
    EXPECT_EQ(headless_now(), T0 + 1);
}

// Trail cells pay 5 * level and bonuses 1000 * level, doubled on a clean run. First case: 250 * 5
// * 3 = 3750, 2 * 1000 * 3 = 6000, sum 9750, doubled 19500, plus 12000 = 31500. Last case: 7000 *
// 5 * 65535 = 2293725000, which as a signed 32-bit number is 2293725000 - 4294967296 =
// -2001242296; with the bonuses' 327675000 the unsigned total is 2621400000.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScoringTest,
    ::testing::Values(ScoringCase{3,
                                  250,
                                  2,
                                  1,
                                  12000,
                                  {"Path covered = 250 blocks = 3750 points.", "Bonuses eaten = 2 = 6000 points.",
                                   "Clean run (no deaths) x2 bonus: Yes", "Score for this level = 19500 points.",
                                   "TOTAL SCORE = 31500"},
                                  31500},
                      ScoringCase{3,
                                  250,
                                  2,
                                  0,
                                  12000,
                                  {"Path covered = 250 blocks = 3750 points.", "Bonuses eaten = 2 = 6000 points.",
                                   "Clean run (no deaths) x2 bonus: No", "Score for this level = 9750 points.",
                                   "TOTAL SCORE = 21750"},
                                  21750},
                      ScoringCase{1,
                                  100,
                                  0,
                                  1,
                                  0,
                                  {"Path covered = 100 blocks = 500 points.", "Bonuses eaten = 0 = 0 points.",
                                   "Clean run (no deaths) x2 bonus: Yes", "Score for this level = 1000 points.",
                                   "TOTAL SCORE = 1000"},
                                  1000},
                      // Past 2^31 the trail points show signed, everything else unsigned.
                      ScoringCase{65535,
                                  7000,
                                  5,
                                  0,
                                  0,
                                  {"Path covered = 7000 blocks = -2001242296 points.",
                                   "Bonuses eaten = 5 = 327675000 points.", "Clean run (no deaths) x2 bonus: No",
                                   "Score for this level = 2621400000 points.", "TOTAL SCORE = 2621400000"},
                                  2621400000u}),
    [](const auto& info) { return scoring_case_name(info.param); });

// What a seed's first 192 draws give as banner colours, and the maze after them.
TEST_F(FlowTest, IntroColoursComeBeforeTheMaze) {
    const uint64_t seed = 77;
    sys_seed_random(seed);
    std::vector<uint32_t> colors;
    for (int row = 0; row < 64; ++row) {
        // Three separate declarators, so the draws happen in the order red, green, blue; as
        // arguments of one call their order would be unspecified. Each is one of 206 values from
        // 50 up, 50 to 255.
        uint32_t r = sys_random_int(206, 50), g = sys_random_int(206, 50), b = sys_random_int(206, 50);
        colors.push_back(0xFF000000u + r * 65536u + g * 256u + b);
    }
    // Continues the same random stream after the 192 colour draws. The grid is copied because the
    // intro screen builds its own maze in game.grid.
    generate_maze();
    const MazeGrid expected = game.grid;

    headless_reset(seed);
    game.level = 0;
    headless_press("\r", T0);
    headless_set_driver([](HeadlessWait) { headless_press("\r", headless_now() + 1); });
    level_intro_screen();
    EXPECT_EQ(game.level, 1);
    EXPECT_EQ(game.clean_run, 1);
    int k = 0;
    for (int row = 1; row <= 75; ++row) {
        // The banners fill rows 1 to 32 and 44 to 75, 64 rows with one colour each. `k` moves on
        // only for those rows, so row 44 is compared with the 33rd colour.
        if (row > 32 && row < 44) continue;
        const TextCell& cell = screen_text_cell(row, 36);
        EXPECT_EQ(cell.foreground, colors[k++]) << row;
        for (uint32_t channel : {cell.foreground >> 16 & 0xFF, cell.foreground >> 8 & 0xFF, cell.foreground & 0xFF}) {
            EXPECT_GE(channel, 50u);
            EXPECT_LE(channel, 255u);
        }
    }
    EXPECT_TRUE(std::equal(std::begin(expected.cells), std::end(expected.cells), std::begin(game.grid.cells)));
    EXPECT_EQ(trimmed_row(36), "Please wait, generating maze...");
    EXPECT_EQ(first_printed_column(36), 35);
    EXPECT_EQ(trimmed_row(40), "Press Enter to continue...");
    EXPECT_EQ(first_printed_column(40), 38);
}

TEST_F(FlowTest, IntroBannerWidthFollowsTheLevelNumber) {
    // Level, first column, last column. The banner has 29 characters for level 1, so 36 + 29 - 1 =
    // 64; a second digit moves the end to 65, and a third moves the start back to 35.
    const std::tuple<uint16_t, int, int> cases[] = {{1, 36, 64}, {10, 36, 65}, {100, 35, 65}};
    for (auto [level, first, last] : cases) {
        headless_reset(level);
        // The intro screen raises the level itself, so it is entered with the number before the
        // one it should show.
        game.level = static_cast<uint16_t>(level - 1);
        headless_set_driver([](HeadlessWait) { headless_press("\r", headless_now() + 1); });
        level_intro_screen();
        for (int row : {1, 32, 44, 75}) {
            EXPECT_EQ(first_printed_column(row), first) << level;
            EXPECT_EQ(trimmed_row(row), "= = =   L E V E L   " + std::to_string(level) + "   = = =");
            EXPECT_EQ(first + static_cast<int>(trimmed_row(row).size()) - 1, last);
        }
        EXPECT_EQ(first_printed_column(33), 0);
        EXPECT_EQ(first_printed_column(43), 0);
    }
}

// Keys typed before each prompt, Enter included, are drained; only a later Enter continues.
TEST_F(FlowTest, PromptsDrainEarlierKeysAndTakeOnlyEnter) {
    const std::pair<const char*, void (*)()> screens[] = {
        {"intro", level_intro_screen}, {"death", death_screen}, {"complete", level_complete_screen}};
    for (auto [name, screen] : screens) {
        headless_reset(9);
        game.level = 1;
        game.lives = 4;
        headless_type("\r\r x", T0);
        // Queues three keys that must be ignored and then Enter, all from the first wait, and then
        // removes itself so that a later wait queues nothing more.
        headless_set_driver([](HeadlessWait) {
            double t = headless_now();
            headless_press("\x1b", t + 1);
            headless_press("y", t + 2);
            headless_press("\xFF\x3B", t + 3);
            headless_press("\r", t + 4);
            headless_set_driver(nullptr);
        });
        screen();
        // T0 + 4 is the moment of the late Enter: neither the early Enters nor the other keys
        // ended the prompt. The empty queue shows that the ignored keys were read and not left for
        // the next screen.
        EXPECT_EQ(headless_now(), T0 + 4) << name;
        EXPECT_EQ(headless_queued_keys(), 0u) << name;
    }
}

TEST_F(FlowTest, DeathScreenLayout) {
    // The plural is checked at its highest and lowest count, and one life has a sentence of its
    // own.
    const std::pair<uint8_t, const char*> cases[] = {
        {9, "You have 9 lives remaining."}, {2, "You have 2 lives remaining."}, {1, "You have one life left."}};
    for (auto [lives, message] : cases) {
        headless_reset(2);
        game.level = 4;
        game.lives = lives;
        game.clean_run = 0;
        headless_set_driver([](HeadlessWait) { headless_press("\r", headless_now() + 1); });
        death_screen();
        EXPECT_EQ(trimmed_row(34), message);
        EXPECT_EQ(first_printed_column(34), center_column(message));
        EXPECT_EQ(trimmed_row(38), "Please wait, generating maze...");
        EXPECT_EQ(trimmed_row(42), "Press Enter to continue...");
        for (int row : {1, 30, 46, 75}) {
            EXPECT_EQ(trimmed_row(row), "= = =   Y O U   D I E D !   = = =");
            EXPECT_EQ(first_printed_column(row), 34);
            EXPECT_EQ(screen_text_cell(row, 34).foreground, COLOR_RED);
        }
        EXPECT_EQ(first_printed_column(31), 0);
        // Unlike the intro, this screen leaves level, lives and clean_run as they were: the life
        // has been taken off before it is called.
        EXPECT_EQ(game.level, 4);
        EXPECT_EQ(game.lives, lives);
        EXPECT_EQ(game.clean_run, 0);
    }
}

}  // namespace

#include "monkey.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "autopilot.h"
#include "base/keys.h"
#include "base/settings.h"
#include "maze/game_state.h"
#include "maze_checks.h"
#include "platform/common/screen_buffer.h"
#include "platform/headless/headless.h"
#include "screen_reader.h"
#include "shell/main_menu.h"

namespace {

// Virtual seconds of random play before the monkey heads for the exit, and the most it may then take.
constexpr double PLAY_SECONDS = 900.0;
constexpr double FINISH_SECONDS = 3000.0;

const std::vector<std::string> KEYS = {
    "\r",       "\r",       "\r",       "\x1b",     "p",        "P",    "\xFF\x3B", "h",    "H",       "c",  "C",
    "y",        "Y",        "n",        "a",        "z",        "Q",    " ",        "\b",   "\b",      "\t", "\xFF\x4B",
    "\xFF\x48", "\xFF\x50", "\xFF\x4D", "\xFF\x3C", "\xFF\x85", "\x7F", "\x80",     "\xE9", "<EMPTY>", "0",  "~",
};
const int ARROWS[] = {SC_LEFT, SC_RIGHT, SC_UP, SC_DOWN};

bool on_title() { return screen_text(27, 44, 13) == "KELVARAN 1.02"; }
bool row_has(int row, const char* text) { return screen_row(row).find(text) != std::string::npos; }

// The key that leaves whatever screen is up, for the way out at the end of a session.
std::string way_out() {
    if (on_title() || row_has(67, "Press Esc") || row_has(56, "Press Esc") || row_has(38, "(y/n?)")) return "\x1b";
    return "\r";
}

// The printed rows, trimmed, for a failure message.
std::string screen_summary() {
    std::string out;
    for (int row = 1; row <= 75; ++row) {
        std::string text = screen_row(row);
        text.erase(text.find_last_not_of(' ') + 1);
        if (!text.empty()) out += "[" + std::to_string(row) + "] " + text.substr(text.find_first_not_of(' ')) + " ";
    }
    return out;
}

long file_size(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

}  // namespace

std::string monkey_session(uint64_t seed, const std::string& score_folder) {
    headless_reset(seed);
    ::setenv("APPDATA", score_folder.c_str(), 1);
    init_constants();
    attempt_limit_seconds = 60.0;
    std::mt19937_64 rng(seed * 0x9E3779B97F4A7C15ull + 1);
    auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    std::string failure;
    uint64_t checked_draws = ~0ull;
    Autopilot pilot;  // some attempts are walked to the exit, so scores and names get entered

    headless_set_driver([&](HeadlessWait why) {
        const double now = headless_now();
        const bool finishing = now - HEADLESS_START_TIME > PLAY_SECONDS;
        if (now - HEADLESS_START_TIME > PLAY_SECONDS + FINISH_SECONDS)
            throw HeadlessScriptEnd("never got back out; screen shows: " + screen_summary());
        // Branch cells could only be left behind by the generator, which runs between key waits.
        if (why == HeadlessWait::key)
            for (uint8_t c : game.grid.cells)
                if (c == CELL_BRANCH) throw HeadlessScriptEnd("branch cell left in the grid");
        // A freshly generated maze waits behind the intro and death prompts.
        if (why == HeadlessWait::key && screen_draw_count() != checked_draws &&
            (row_has(40, "Press Enter to continue...") || row_has(42, "Press Enter to continue...")) &&
            row_has(1, "= = =   ") && !row_has(1, "C O M P L E T E") && !row_has(1, "G A M E")) {
            checked_draws = screen_draw_count();
            std::string broken = maze_invariant_violation();
            if (!broken.empty()) throw HeadlessScriptEnd("maze: " + broken);
            autopilot_start(pilot);
            pilot.walking = chance(0.5);
        }
        if (why == HeadlessWait::idle) {
            if (finishing) {
                for (int key : ARROWS) headless_set_held(key, false);
                headless_set_held(SC_P, false);
                headless_set_held(SC_ESCAPE, true);
                return;
            }
            if (pilot.walking)
                autopilot_on_idle(pilot);
            else if (chance(0.05))
                for (int key : ARROWS) headless_set_held(key, chance(0.4));
            if (chance(0.004)) headless_hold(SC_P, now + 0.01, now + 0.01 + 0.3 * chance(0.5));
            if (chance(0.0005)) headless_hold(SC_ESCAPE, now + 0.01, now + 0.05);
            return;
        }
        if (finishing) {
            headless_set_held(SC_ESCAPE, false);
            headless_set_held(SC_P, false);
            // At once: a key left in the future could land on the next screen instead.
            headless_press(why == HeadlessWait::any_key ? "x" : way_out(), now);
            return;
        }
        int burst = chance(0.2) ? 1 + static_cast<int>(pick(6)) : 1;
        for (int i = 0; i < burst; ++i) {
            const std::string& drawn = KEYS[pick(KEYS.size())];
            // Esc on the title would end the session at once.
            const std::string& key = drawn == "\x1b" && on_title() ? KEYS[0] : drawn;
            double at = now + 0.05 + 0.5 * std::uniform_real_distribution<double>(0, 1)(rng);
            if (key.size() > 2)
                headless_type(key, at);
            else
                headless_press(key, at);
        }
    });
    try {
        main_menu();
    } catch (const std::exception& e) {
        failure = e.what();
    }
    headless_set_driver(nullptr);
    long size = file_size(score_folder + "/Kelvaran/Scores.dat");
    if (failure.empty() && size != -1 && size != 360) failure = "score file of " + std::to_string(size) + " bytes";
    ::unsetenv("APPDATA");
    init_constants();
    return failure;
}

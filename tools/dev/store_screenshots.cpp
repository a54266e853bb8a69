// Renders the software-centre screenshots through the headless backend: the title, a maze being
// walked and the high-score table, as 800x600 PNGs.
// Usage: store_screenshots DIR      (writes DIR/title.png, DIR/maze.png, DIR/high-scores.png)
// The high-score table is filled with a few made-up games first. The repo keeps them in data/screenshots/; rerun this
// after a change to what those screens show.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "autopilot.h"
#include "base/keys.h"
#include "base/settings.h"
#include "platform/common/screen_buffer.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/png/png_file.h"
#include "scores/score_table.h"
#include "screen_reader.h"
#include "shell/main_menu.h"

namespace {

std::string out_dir;

[[noreturn]] void save_and_stop(const char* name) {
    const std::string path = out_dir + "/" + name;
    // The framebuffer leaves the alpha byte clear; the pictures are opaque.
    std::vector<uint32_t> pixels(screen_pixels(), screen_pixels() + SCREEN_WIDTH * SCREEN_HEIGHT);
    for (uint32_t& p : pixels) p |= 0xFF000000u;
    if (!png_write_argb(path, pixels.data(), SCREEN_WIDTH, SCREEN_HEIGHT, SCREEN_WIDTH)) {
        std::fprintf(stderr, "store_screenshots: cannot write %s\n", path.c_str());
        std::exit(1);
    }
    throw HeadlessScriptEnd(name);
}

void start(uint64_t seed) {
    headless_reset(seed);
    init_constants();
    load_scores();
    sys_open_screen(ScreenRequest{.windowed = true});
}

// A table as a few evenings of play leave it, with fixed dates so the picture stays the same.
void fill_table() {
    struct Game {
        const char* name;
        const char* date;
        uint16_t level;
        uint32_t score;
    };
    constexpr Game GAMES[] = {
        {"Mira", "12-14-2026", 6, 201450}, {"Tomas", "12-19-2026", 5, 158320}, {"Ines", "12-02-2026", 4, 117940},
        {"Mira", "12-11-2026", 4, 96210},  {"Arvid", "12-20-2026", 3, 71880},  {"Lena", "12-07-2026", 2, 42600},
        {"Tomas", "12-03-2026", 2, 35150}, {"Ines", "11-30-2026", 1, 16740},
    };
    int rank = 0;
    for (const Game& g : GAMES) {
        HighScoreEntry& entry = high_scores.entries[rank++];
        store_text(entry.name, SCORE_NAME_WIDTH, g.name);
        store_text(entry.date, SCORE_DATE_WIDTH, g.date);
        entry.level = g.level;
        entry.score = g.score;
    }
    save_scores();
}

// Types `keys` on the title screen and saves the screen the game then waits on.
void shoot_menu(const std::string& keys, const char* name) {
    start(1);
    headless_type(keys, headless_now());
    headless_set_driver([name](HeadlessWait) {
        if (headless_pending_events() == 0 && headless_queued_keys() == 0) save_and_stop(name);
    });
    try {
        main_menu();
    } catch (const HeadlessScriptEnd&) {
    }
}

// Walks the first level and saves the board two thirds of the way to the exit. False when poison
// cut this walk short: the caller tries another seed.
bool shoot_maze(uint64_t seed, const char* name) {
    start(seed);
    Autopilot pilot;
    bool saved = false;
    headless_set_driver([&](HeadlessWait why) {
        if (why == HeadlessWait::idle) {
            if (pilot.walking && pilot.at * 3 >= pilot.path.size() * 2) {
                saved = true;
                save_and_stop(name);
            }
            autopilot_on_idle(pilot);
            return;
        }
        if (pilot.walking) throw HeadlessScriptEnd("the walk ended early");  // a screen after the board
        headless_press(std::string(KEY_ENTER), headless_now() + 0.5);
        if (screen_row(1).find("L E V E L") != std::string::npos) {
            autopilot_start(pilot);
            pilot.walking = true;
        }
    });
    try {
        main_menu();
    } catch (const HeadlessScriptEnd&) {
    }
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: store_screenshots DIR\n");
        return 2;
    }
    out_dir = argv[1];
    // A private score folder: the table shown is the default one, never the player's.
    char scores[] = "/tmp/kelvaran-screenshots.XXXXXX";
    if (!mkdtemp(scores)) return 1;
    setenv("APPDATA", scores, 1);
    unsetenv("XDG_DATA_HOME");
    shoot_menu("", "title.png");
    fill_table();
    shoot_menu("h", "high-scores.png");
    bool walked = false;
    for (uint64_t seed = 1; seed <= 50 && !walked; ++seed) walked = shoot_maze(seed, "maze.png");
    std::filesystem::remove_all(scores);
    if (!walked) {
        std::fprintf(stderr, "store_screenshots: no walk got two thirds of the way\n");
        return 1;
    }
    return 0;
}

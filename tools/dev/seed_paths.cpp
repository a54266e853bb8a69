// Level 1's way from entrance to exit for a range of --seed values, as the game generates it: the
// real-window tests walk the maze of a seed whose way is short.
// Usage: seed_paths FIRST LAST   prints "SEED CELLS" (the shortest way's cells, both ends included)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "autopilot.h"
#include "base/keys.h"
#include "base/settings.h"
#include "maze/game_state.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "shell/main_menu.h"

namespace {

struct LevelReady {};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: seed_paths FIRST LAST\n");
        return 2;
    }
    const uint64_t first = std::strtoull(argv[1], nullptr, 10), last = std::strtoull(argv[2], nullptr, 10);
    for (uint64_t seed = first; seed <= last; ++seed) {
        headless_reset(seed);
        init_constants();
        sys_open_screen(ScreenRequest{.windowed = true});
        headless_press(std::string(KEY_ENTER), headless_now());
        // The first wait after Enter is the level intro's, with the maze generated.
        headless_set_driver([](HeadlessWait) {
            if (headless_pending_events() == 0 && headless_queued_keys() == 0 && game.level == 1) throw LevelReady{};
        });
        try {
            main_menu();
        } catch (const LevelReady&) {
            const auto way = find_path(game.grid, {game.entrance_x, game.entrance_y}, Cell{game.exit_x, game.exit_y});
            std::printf("%llu %zu\n", static_cast<unsigned long long>(seed), way.size());
            continue;
        } catch (const HeadlessScriptEnd& end) {
            std::fprintf(stderr, "seed_paths: %s\n", end.what());
            return 1;
        }
        return 1;
    }
    return 0;
}

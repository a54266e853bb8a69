// Replays a recording through the headless backend on the virtual clock and prints the first
// screen whose text holds every PATTERN, the way screen_decode prints a screenshot: the native side
// of a replay watched elsewhere (the page).
// Usage: replay_screen RECORDING [--ppm OUT.ppm] PATTERN...
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "flow/run_game.h"
#include "platform/common/screen_buffer.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "screen_dump.h"
#include "screen_image.h"
#include "shell/main_menu.h"
#include "shell/start_up.h"

int main(int argc, char** argv) {
    static std::string ppm_path;
    static std::vector<std::string> patterns;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--ppm") == 0 && i + 1 < argc)
            ppm_path = argv[++i];
        else
            patterns.emplace_back(argv[i]);
    }
    if (patterns.empty()) {
        std::fprintf(stderr, "usage: replay_screen RECORDING [--ppm OUT.ppm] PATTERN...\n");
        return 2;
    }
    headless_reset(1);
    std::string error;
    const ReplayKind kind = sys_replay_open(argv[1], false, 1, error);
    if (kind == ReplayKind::refused) {
        std::fprintf(stderr, "replay_screen: %s\n", error.c_str());
        return 1;
    }
    // Every paced answer passes here first: the screen as it stands before it.
    headless_set_frame_watch([] {
        const std::string text = describe_screen(screen_pixels());
        for (const std::string& pattern : patterns)
            if (text.find(pattern) == std::string::npos) return;
        std::fputs(text.c_str(), stdout);
        const Image image{
            SCREEN_WIDTH, SCREEN_HEIGHT, {screen_pixels(), screen_pixels() + SCREEN_WIDTH * SCREEN_HEIGHT}};
        std::exit(ppm_path.empty() || write_ppm(ppm_path, image) ? 0 : 2);
    });
    const ReplayReport report = sys_replay_run([kind] {
        start_up();
        if (kind == ReplayKind::whole_run)
            main_menu();
        else
            run_game();
    });
    std::fprintf(stderr, "replay_screen: no screen shows %s (%s)\n", patterns.front().c_str(), report.message.c_str());
    return 1;
}

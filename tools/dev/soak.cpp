// Monkey soak: whole headless sessions under random key streams.
//   soak [FIRST_SEED [COUNT]]   (defaults 1 and 10000); prints every failing seed, and the
//                               resident memory every 1000 sessions.
//   soak --walk MINUTES         games walked level after level for that long (virtual time), a new
//                               one when the last is lost; prints the resident memory each minute.
//   soak --stand MINUTES        the same standing still: one game of ten five-minute attempts.
//                               Figures, never judged.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "autopilot.h"
#include "base/keys.h"
#include "base/settings.h"
#include "monkey.h"
#include "platform/headless/headless.h"
#include "scores/score_table.h"
#include "screen_reader.h"
#include "shell/main_menu.h"

namespace {

double resident_mb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024;
    return 0;
}

bool row_has(int row, const char* text) { return screen_row(row).find(text) != std::string::npos; }

int play_for(double minutes, bool walking, const std::filesystem::path& dir) {
    headless_reset(4);
    ::setenv("APPDATA", dir.c_str(), 1);
    init_constants();
    Autopilot pilot;
    const double start = headless_now();
    int printed = -1, titles = 0;
    headless_set_driver([&](HeadlessWait why) {
        const double now = headless_now();
        const int minute = static_cast<int>((now - start) / 60);
        if (minute > printed) {
            printed = minute;
            std::printf("%3d min of play: %.1f MB resident, game %d, level %u\n", minute, resident_mb(), titles,
                        static_cast<unsigned>(game.level));
            std::fflush(stdout);
        }
        const bool done = now - start >= minutes * 60;
        if (why == HeadlessWait::idle) {
            if (done) autopilot_release();
            headless_set_held(SC_ESCAPE, done);
            if (!done && walking) autopilot_on_idle(pilot);
            return;
        }
        headless_set_held(SC_ESCAPE, false);
        if (row_has(27, "KELVARAN")) {
            // A game lost starts another, so the run plays on for as long as asked.
            ++titles;
            headless_press(std::string(done ? KEY_ESC : KEY_ENTER), now + 0.1);
            return;
        }
        // Each fresh maze waits behind the intro or the death screen: walk it to the exit.
        if (row_has(1, "= = =   ") && !row_has(1, "C O M P L E T E") && !row_has(1, "G A M E")) {
            autopilot_start(pilot);
            pilot.walking = walking;
        }
        headless_type(row_has(40, "Enter your name") ? "soak\r" : "\r", now + 0.1);
    });
    main_menu();
    headless_set_driver(nullptr);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const auto dir = std::filesystem::temp_directory_path() / ("kelvaran-soak-" + std::to_string(::getpid()));
    if (argc == 3 && (std::string(argv[1]) == "--walk" || std::string(argv[1]) == "--stand")) {
        std::filesystem::create_directories(dir);
        const int status = play_for(std::strtod(argv[2], nullptr), std::string(argv[1]) == "--walk", dir);
        std::filesystem::remove_all(dir);
        return status;
    }
    uint64_t first = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1;
    uint64_t count = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 10000;
    uint64_t failures = 0;
    for (uint64_t seed = first; seed < first + count; ++seed) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::string failure = monkey_session(seed, dir.string());
        if (!failure.empty()) {
            ++failures;
            std::printf("seed %llu: %s\n", static_cast<unsigned long long>(seed), failure.c_str());
        }
        if ((seed - first + 1) % 1000 == 0)
            std::fprintf(stderr, "%llu sessions: %.1f MB resident\n", static_cast<unsigned long long>(seed - first + 1),
                         resident_mb());
    }
    std::filesystem::remove_all(dir);
    std::printf("%llu passed, %llu failed\n", static_cast<unsigned long long>(count - failures),
                static_cast<unsigned long long>(failures));
    return failures ? 1 : 0;
}

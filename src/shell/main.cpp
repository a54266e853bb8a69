#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/options.h"
#include "base/options_file.h"
#include "base/version.h"
#include "daily/daily_config.h"
#include "daily/daily_game.h"
#include "daily/kept_runs.h"
#include "platform/platform.h"
#include "scores/score_paths.h"
#include "scores/score_table.h"
#include "shell/kept_files.h"
#include "shell/main_menu.h"
#include "shell/play_back.h"
#include "shell/recording_info.h"
#include "shell/start_up.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::vector<std::string> rest;
    std::string error;
    if (!parse_options(args, options, rest, error)) {
        std::fprintf(stderr, "kelvaran: %s\n%.*s\n", error.c_str(), static_cast<int>(usage_line().size()),
                     usage_line().data());
        return 2;
    }
    if (options.help) {
        std::fputs(help_text().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("kelvaran %.*s\n", static_cast<int>(BUILD_VERSION.size()), BUILD_VERSION.data());
        return 0;
    }
    // The /W search sees only what the options left.
    std::vector<char*> kept{argc > 0 ? argv[0] : nullptr};
    for (std::string& arg : rest) kept.push_back(arg.data());
    sys_set_arguments(static_cast<int>(kept.size()), kept.data());
    if (!options.info_path.empty()) return print_recording_info();
    // Read before a recording or a replay begins, as the command line is: what it sets is the run's.
    const bool playing_back = !options.replay_path.empty() || !options.verify_path.empty();
    std::string warning;
    take_remembered_options(playing_back, warning);
    if (!warning.empty()) std::fprintf(stderr, "kelvaran: %s\n", warning.c_str());
    if (playing_back) return play_back();
    if (!options.submit_path.empty()) return submit_run(options.submit_path, options.server);
    if (!options.server.empty()) {
        DailyConfig config = load_daily_config();
        config.server = options.server;
        if (!save_daily_config(config)) std::fprintf(stderr, "kelvaran: the server cannot be remembered\n");
    }
    // Before any recording starts: what is sent here is no part of the run.
    send_kept_runs();
    sys_set_asking_options(asking_options(options));
    sys_set_build_version(BUILD_VERSION);
    if (!options.record_path.empty() &&
        !sys_record_run(options.record_path, GAME_VERSION, files_the_game_keeps(), error)) {
        std::fprintf(stderr, "kelvaran: %s\n", error.c_str());
        return 1;
    }
    // At the end of main or at the window's close button alike; after the recording's own end is registered,
    // so that it runs first and the recording holds it.
    std::atexit(save_scores_again_if_failed);
    start_up();
    if (options.daily) daily_game();
    main_menu();
    return 0;
}

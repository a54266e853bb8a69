#include "shell/play_back.h"

#include <cstdio>
#include <string>

#include "flow/run_game.h"
#include "platform/platform.h"
#include "scores/score_table.h"
#include "shell/main_menu.h"
#include "shell/options.h"
#include "shell/start_up.h"

int play_back() {
    const bool verify = !options.verify_path.empty();
    std::string error;
    const ReplayKind kind =
        sys_replay_open(verify ? options.verify_path : options.replay_path, verify, options.speed, error);
    if (kind == ReplayKind::refused) {
        std::fprintf(stderr, "kelvaran: %s\n", error.c_str());
        return 1;
    }
    start_up();
    if (kind == ReplayKind::whole_run) {
        main_menu();
        save_scores_again_if_failed();
    } else
        run_game();
    return sys_replay_finish();
}

#include "shell/play_back.h"

#include <cstdio>
#include <string>

#include "base/options.h"
#include "flow/run_game.h"
#include "maze/game_state.h"
#include "scores/score_table.h"
#include "shell/game_reset.h"
#include "shell/main_menu.h"
#include "shell/recording_json.h"
#include "shell/start_up.h"

namespace {

// The game code an opened recording answers: a whole run from the title, or one game.
ReplayReport replay(ReplayKind kind, const std::string& name, std::string refusal) {
    if (kind == ReplayKind::refused) {
        ReplayReport report;
        report.outcome = ReplayOutcome::refused;
        report.name = name;
        report.message = std::move(refusal);
        return report;
    }
    // The game asks what it asked when it was recorded; an older recording that does not say
    // replays with the viewer's options, as it always did.
    if (uint64_t flags = 0; sys_replay_asking_options(flags)) take_asking_options(flags, options);
    sys_replay_level_source([] { return static_cast<int>(game.level); });
    sys_replay_score_source([] { return static_cast<uint32_t>(game.score); });
    // What the replayed options screen changes is the run's: a seek back starts from these again.
    const GameOptions given = options;
    const RememberedOptions remembered = remembered_options;
    return sys_replay_run([kind, &given, &remembered] {
        // As a new process starts: a seek back runs all of this again.
        reset_game_state(given, remembered);
        start_up();
        if (kind == ReplayKind::whole_run) {
            main_menu();
            save_scores_again_if_failed();
        } else {
            run_game();
        }
    });
}

const char* outcome_name(ReplayOutcome outcome) {
    switch (outcome) {
        case ReplayOutcome::as_recorded:
            return "as_recorded";
        case ReplayOutcome::differs:
            return "differs";
        case ReplayOutcome::cut_short:
            return "cut_short";
        case ReplayOutcome::stopped:
            return "stopped";
        case ReplayOutcome::refused:
            break;
    }
    return "refused";
}

void print_json(const ReplayReport& report) {
    JsonFields out = recording_json(report, report.outcome != ReplayOutcome::refused, report.message);
    out["result"] = json_quote(outcome_name(report.outcome));
    out["wall_seconds"] = json_number(report.wall_seconds);
    print_json_line(out);
}

}  // namespace

ReplayReport verify_recording(const std::string& name, std::span<const uint8_t> bytes) {
    std::string refusal;
    const ReplayKind kind = sys_replay_open_bytes(name, bytes, true, 1, refusal);
    return replay(kind, name, std::move(refusal));
}

int play_back() {
    const bool verify = !options.verify_path.empty();
    const std::string& path = verify ? options.verify_path : options.replay_path;
    std::string refusal;
    const ReplayKind kind = sys_replay_open(path, verify, options.speed, refusal);
    const ReplayReport report = replay(kind, path, std::move(refusal));
    const bool failed = report.outcome == ReplayOutcome::differs || report.outcome == ReplayOutcome::refused;
    const bool stump = report.outcome == ReplayOutcome::cut_short;
    std::fflush(stdout);
    if (verify && options.json) {
        print_json(report);
    } else {
        if (!report.message.empty()) std::fprintf(stderr, "kelvaran: %s\n", report.message.c_str());
        if (report.outcome != ReplayOutcome::refused)
            std::fprintf(failed || (verify && stump) ? stderr : stdout, "kelvaran: %s\n",
                         replay_summary(report).c_str());
    }
    std::fflush(stdout);
    // A script tells a whole recording from one that ends before its run did.
    return failed ? 1 : verify && stump ? PLAY_BACK_CUT_SHORT : 0;
}

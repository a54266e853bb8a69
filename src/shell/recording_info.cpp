/*
 * Asks the platform to fill a RecordingInfo for the path in the options, then prints it to
 * standard output as one JSON object or as aligned text. Both printers only read the filled
 * struct, so a new field has to be added to each of them. A refused file reaches neither.
 */
#include "shell/recording_info.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "base/options.h"
#include "platform/platform.h"

namespace {

std::string minutes_text(double seconds) {
    // Rounds to whole tenths before splitting, so that 59.96 seconds becomes 600 tenths and prints
    // 1:00.0, not 0:60.0. Minutes do not roll over into hours, and a negative time counts as zero.
    const long tenths = std::lround(std::max(seconds, 0.0) * 10);
    char text[40];
    std::snprintf(text, sizeof text, "%ld:%02ld.%ld", tenths / 600, tenths / 10 % 60, tenths % 10);
    return text;
}

nlohmann::json options_json(const RecordingInfo& info) {
    // Null says the recording does not tell its options; an empty list says it does and none was
    // on.
    if (!info.has_asking_options) return nullptr;
    nlohmann::json list = nlohmann::json::array();
    if (info.asking_options & SYS_ASK_WASD) list.push_back("wasd");
    return list;
}

void print_json(const RecordingInfo& info) {
    nlohmann::json out = {
        {"file", info.name},
        {"kind", info.whole_run ? "run" : "game"},
        {"format_version", info.format_version},
        {"game_version", info.game_version},
        {"made", info.made.empty() ? nlohmann::json(nullptr) : nlohmann::json(info.made)},
        {"options", options_json(info)},
        {"games", info.games},
        {"games_begun", info.games_begun},
        {"last_level", info.last_level},
        {"last_score", info.last_score},
        {"played_seconds", info.played_seconds},
        {"bytes", info.bytes},
        {"complete", info.has_end && info.cut_at == 0},
        {"cut_at", info.cut_at},
    };
    // As a string: a 64-bit seed does not fit a JSON number exactly.
    if (info.has_seed) out["seed"] = std::to_string(info.seed);
    // A file name may hold bytes that are not UTF-8, on which dump would throw by default; they
    // are replaced instead. The -1 keeps the object on one line.
    std::puts(out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
}

void print_text(const RecordingInfo& info) {
    std::printf("%s: %s, recording format %llu\n", info.name.c_str(), info.whole_run ? "a whole run" : "one game",
                static_cast<unsigned long long>(info.format_version));
    std::printf("  recorded by:  version %s\n", info.game_version.empty() ? "unknown" : info.game_version.c_str());
    std::printf("  made:         %s\n", info.made.empty() ? "not recorded" : info.made.c_str());
    if (info.has_seed) std::printf("  seed:         %llu\n", static_cast<unsigned long long>(info.seed));
    std::string games = std::to_string(info.games) + " ended";
    // The last level and score mean something only once a game has ended, so with none the line
    // stops at "0 ended".
    if (info.games > 0)
        games += ", the last on level " + std::to_string(info.last_level) + " with a score of " +
                 std::to_string(info.last_score);
    std::printf("  games:        %s\n", games.c_str());
    std::printf("  time played:  %s\n", minutes_text(info.played_seconds).c_str());
    std::string asked = "not recorded (an older format: replays with the viewer's)";
    if (info.has_asking_options) asked = info.asking_options & SYS_ASK_WASD ? "--wasd" : "none";
    std::printf("  options:      %s\n", asked.c_str());
    if (info.cut_at == 0)
        std::printf("  complete:     yes, %zu bytes\n", info.bytes);
    else
        std::printf("  complete:     no, cut short at byte %zu of %zu\n", info.cut_at, info.bytes);
}

}  // namespace

int print_recording_info() {
    RecordingInfo info;
    std::string error;
    if (!sys_recording_info(options.info_path, info, error)) {
        // With JSON asked for, a refusal still gives standard output an object to parse; the plain
        // message goes to standard error in both modes.
        if (options.json) {
            nlohmann::json out = {{"file", options.info_path}, {"result", "refused"}, {"message", error}};
            std::puts(out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
        }
        std::fprintf(stderr, "kelvaran: %s\n", error.c_str());
        return 1;
    }
    if (options.json)
        print_json(info);
    else
        print_text(info);
    return 0;
}

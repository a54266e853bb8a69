/*
 * Reads the facts of one recording and prints them as text or as a JSON object.
 * print_recording_info fills a RecordingInfo through the platform, then hands it to print_text or
 * to recording_json. A refused file gives exit status 1 and a message on stderr, so stdout carries
 * nothing but the JSON when that is asked for.
 */
#include "shell/recording_info.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/options.h"
#include "platform/platform.h"
#include "shell/recording_json.h"

namespace {

std::string minutes_text(double seconds) {
    // Rounding to whole tenths before the split lets the carry reach the minutes: 59.96 seconds
    // become 600 tenths and print as 1:00.0, not 0:60.0. A negative time counts as zero.
    const long tenths = std::lround(std::max(seconds, 0.0) * 10);
    char text[40];
    std::snprintf(text, sizeof text, "%ld:%02ld.%ld", tenths / 600, tenths / 10 % 60, tenths % 10);
    return text;
}

void print_text(const RecordingInfo& info) {
    std::printf("%s: %s, recording format %llu\n", info.name.c_str(), info.whole_run ? "a whole run" : "one game",
                static_cast<unsigned long long>(info.format_version));
    std::printf("  recorded by:  version %s\n", info.game_version.empty() ? "unknown" : info.game_version.c_str());
    std::printf("  made:         %s\n", info.made.empty() ? "not recorded" : info.made.c_str());
    if (info.has_seed) std::printf("  seed:         %llu\n", static_cast<unsigned long long>(info.seed));
    std::string games = std::to_string(info.games) + " ended";
    // The last level and score mean something only once a game has ended.
    if (info.games > 0)
        games += ", the last on level " + std::to_string(info.last_level) + " with a score of " +
                 std::to_string(info.last_score);
    std::printf("  games:        %s\n", games.c_str());
    std::printf("  time played:  %s\n", minutes_text(info.played_seconds).c_str());
    std::string asked = "not recorded (an older format: replays with the viewer's)";
    // The bit is looked at only when the recording states its options, so "none" means that it
    // says none were on.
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
        if (options.json) {
            // Set here so that the object names the file even though reading it failed. The
            // "result" key is added on this path only; an accepted file prints without one.
            info.name = options.info_path;
            JsonFields out = recording_json(info, false, error);
            out["result"] = json_quote("refused");
            print_json_line(out);
        }
        std::fprintf(stderr, "kelvaran: %s\n", error.c_str());
        return 1;
    }
    if (options.json)
        print_json_line(recording_json(info, true, ""));
    else
        print_text(info);
    return 0;
}

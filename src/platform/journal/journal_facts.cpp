// What a recording says of itself and of its replay: the facts --info and --verify print.
#include "platform/journal/journal.h"

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <span>
#include <vector>

#include <unistd.h>

#include "platform/common/random_state.h"
#include "platform/host/exit_signals.h"
#include "platform/host/file_saves.h"
#include "platform/host/host.h"
#include "platform/host/monotonic_clock.h"
#include "platform/host/recording_files.h"
#include "platform/journal/journal_state.h"
#include "platform/journal/recording_format.h"
#include "platform/platform.h"

using namespace journal_detail;

namespace journal_detail {

std::string clock_text(double seconds) {
    // NaN and infinity have no usable result from lround, and a negative value would put minus
    // signs inside the text, so all of them print as 0:00.0.
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    const long tenths = std::lround(seconds * 10);
    char text[40];
    std::snprintf(text, sizeof text, "%ld:%02ld.%ld", tenths / 600, tenths / 10 % 60, tenths % 10);
    return text;
}

// take() sets first_time at the first clock or key record; until then it is NaN, which would
// spread through the subtraction.
double played_seconds() { return std::isnan(replay.first_time) ? 0 : replay.last_time - replay.first_time; }

// sys_game_begins counts a game only after taking its begin mark, so a mismatch on that mark is
// placed in the game before it. Steps are counted before their checkpoint is taken, so a failing
// step names itself.
std::string where() {
    std::string at = replay.games_begun == 0 ? "before the first game"
                                             : "in game " + std::to_string(replay.games_begun) + ", movement step " +
                                                   std::to_string(replay.steps);
    return at + " (" + clock_text(played_seconds()) + " into the recording)";
}

// What a checked file says of itself, with what its games came to (from its checks, or replayed).
RecordingFacts facts_of(const std::string& name, const RecordingFile& file, const RecordingSummary& games) {
    RecordingFacts facts;
    facts.name = name;
    facts.whole_run = file.header.kind == RECORDING_KIND_RUN;
    facts.format_version = file.header.format_version;
    facts.game_version = file.header.game_version;
    facts.made = file.header.made;
    facts.has_asking_options = file.header.has_asking_options;
    facts.asking_options = file.header.asking_options;
    facts.bytes = file.size;
    facts.has_end = file.has_end;
    // Zero means complete. Without a recorded cut or an end mark the file's size stands in: 5000
    // bytes with no end mark report a cut at 5000.
    facts.cut_at = file.cut_at ? file.cut_at : file.has_end ? 0 : file.size;
    facts.has_seed = games.has_seed;
    facts.seed = games.seed;
    facts.daily = games.daily;
    facts.day_seed = games.day_seed;
    facts.games_begun = games.games_begun;
    facts.games = games.games;
    facts.last_score = games.last_score;
    facts.last_level = games.last_level;
    facts.played_seconds = games.played_seconds;
    return facts;
}

}  // namespace journal_detail

std::string replay_summary(const ReplayReport& report) {
    std::string line = report.name + ": " + std::to_string(report.games) + (report.games == 1 ? " game" : " games");
    // With no finished game there is no level or score to name, so the clause is dropped.
    if (report.games > 0)
        line += ", the last ended on level " + std::to_string(report.last_level) + " with a score of " +
                std::to_string(report.last_score);
    char figures[96];
    // The temporary string from clock_text lives until this whole statement ends, so its c_str()
    // stays valid during the call.
    std::snprintf(figures, sizeof figures, "; %s of play in %.2f s", clock_text(report.played_seconds).c_str(),
                  report.wall_seconds);
    return line + figures;
}

bool sys_recording_info(const std::string& path, RecordingInfo& info, std::string& error) {
    std::vector<uint8_t> bytes;
    // The reader's error already names the path, so it is passed on unchanged.
    if (!host_read_recording(path, std::string_view(RECORDING_MAGIC, sizeof RECORDING_MAGIC), RECORDING_MAX_FILE, bytes,
                             error))
        return false;
    RecordingFile file;
    std::string why;
    // A missing end mark alone does not fail the parse; it shows up in the facts instead.
    if (!parse_recording(bytes.data(), bytes.size(), file, why)) {
        error = path + " is refused: " + why;
        return false;
    }
    // Assigned only on success, so a refused file leaves the caller's info untouched.
    info = facts_of(path, file, summarize_recording(file));
    return true;
}

#pragma once
// What the journal's files share: the recordings being made and the replay under way. Only the
// journal's own files include this.
#include <bitset>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/recording_files.h"
#include "platform/journal/journal.h"
#include "platform/journal/recording_format.h"
#include "platform/platform.h"

namespace journal_detail {

struct Writer {
    bool on = false;
    RecordingEncoder encoder;
    std::vector<uint8_t> bytes;  // framed and not yet written
    bool to_file = false;        // the run's recording, written as it goes once the game is up
    std::FILE* file = nullptr;   // the game's recording: a temporary file
    uint64_t skip = 0;
    std::bitset<256> held;
    double flushed_at = -INFINITY;
};

extern Writer run_writer;   // --record: the whole run
extern Writer game_writer;  // the game in progress, kept as the last game when it ends
extern RecordingSink run_sink;
extern bool screen_is_up;
extern bool run_write_failed;  // said on stderr when it happened; the run ends with status 1
extern uint64_t asking_options;
extern std::string build_version;  // "": the release the game code names

struct Replay {
    bool on = false;
    bool verify = false;
    bool answering = false;
    bool one_game = false;
    int speed = 1;
    std::string path;
    RecordingFile file;
    RecordingCursor cursor;
    JournalRecord pending;
    bool has_pending = false;
    std::bitset<256> held;
    uint64_t games_begun = 0, games_ended = 0, steps = 0;
    bool has_seed = false;
    uint64_t seed = 0;
    bool daily = false;
    uint64_t day_seed = 0;
    uint64_t begun_seed = 0, begun_draws = 0;  // the random source as the last game began
    uint64_t daily_random_seed = 0, daily_random_draws = 0;
    uint32_t score = 0;
    uint64_t level = 0;
    double first_time = NAN, last_time = NAN;
    double pace_backend = NAN, pace_time = NAN;
    double started = 0;  // monotonic seconds
    // Steering a watched replay: these outlive a rewind.
    bool paused = false;
    double seek_to = NAN;  // seconds into the recording a seek runs ahead to, out of sight
    double length = 0;     // seconds the whole recording covers
    int (*level_source)() = nullptr;
    uint32_t (*score_source)() = nullptr;
    bool rewound = false;
    // Without exceptions: the replay is over (or seeks back) and the game code is on its way out.
    bool stopping = false, restarting = false;
};

extern Replay replay;
extern ReplayReport stopped_report;  // how it ended, kept until sys_replay_finish

// Recording (journal_write.cpp).
void put(Writer& w, JournalRecord r);
void put_all(const JournalRecord& r);
JournalRecord mark(uint8_t sub);
void write_out(Writer& w);
RecordingHeader header_of(uint8_t kind, std::string_view game_version);
void end_run_recording();

// Replaying (journal_replay.cpp).
JOURNAL_LEAVES void leave(ReplayOutcome outcome, const std::string& line);
JOURNAL_LEAVES void differ(const std::string& what);
JournalRecord take(RecordKind kind, uint8_t sub, const char* asked);
bool recording_stops();
void advance();
std::string hex(uint64_t value);

// What a recording says (journal_facts.cpp).
std::string clock_text(double seconds);
double played_seconds();
std::string where();
RecordingFacts facts_of(const std::string& name, const RecordingFile& file, const RecordingSummary& games);

}  // namespace journal_detail

// The journal's replay side: each call answered from the recording, checked to come in its order.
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
#include <utility>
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

Replay replay;
ReplayReport stopped_report;

// What the replay came to so far; the replay itself is over afterwards.
ReplayReport finish(ReplayOutcome outcome, const std::string& line) {
    // A game stopped with the run (its window closed, a signal) stands as it was there: its score
    // and level are the replay's own, never a figure the recording claims.
    const bool game_on = outcome == ReplayOutcome::stopped && replay.games_begun > replay.games_ended &&
                         replay.score_source && replay.level_source;
    const RecordingSummary so_far{
        .has_seed = replay.has_seed,
        .seed = replay.seed,
        .daily = replay.daily,
        .day_seed = replay.day_seed,
        .games_begun = replay.games_begun,
        .games = replay.games_ended,
        .last_score = game_on ? replay.score_source() : replay.score,
        .last_level = game_on ? static_cast<uint64_t>(std::max(replay.level_source(), 0)) : replay.level,
        .played_seconds = played_seconds()};
    ReplayReport report;
    static_cast<RecordingFacts&>(report) = facts_of(replay.path, replay.file, so_far);
    report.daily_random_seed = replay.daily_random_seed;
    report.daily_random_draws = replay.daily_random_draws;
    report.outcome = outcome;
    report.message = line;
    report.wall_seconds = monotonic_seconds() - replay.started;
    replay = Replay{};
    return report;
}

// The game cannot go on without an answer: the replay unwinds out of it to sys_replay_run. Without
// exceptions it stays on, answering nothing, with no screen and no waits, until the game code returns.
JOURNAL_LEAVES void leave(ReplayOutcome outcome, const std::string& line) {
#if __cpp_exceptions
    throw ReplayEnd{finish(outcome, line)};
#else
    if (replay.stopping) return;
    stopped_report = finish(outcome, line);
    replay.on = replay.answering = replay.verify = replay.stopping = true;
#endif
}

JOURNAL_LEAVES void differ(const std::string& what) {
    std::string line = replay.path + " differs " + where() + ": " + what;
    if (replay.file.header.game_version.size())
        line += " (recorded by version " + replay.file.header.game_version + ")";
    leave(ReplayOutcome::differs, line);
}

void advance() { replay.has_pending = next_record(replay.cursor, replay.pending); }

// The recording is used up while the game goes on: it was cut short (a run that was killed, a
// damaged last chunk), or the run was ended there.
JOURNAL_LEAVES void recording_ends() {
    // The end mark with the game going on: the run was ended there from outside (the window
    // closed, a signal), and the recording is whole.
    if (replay.file.has_end && replay.file.cut_at == 0)
        leave(ReplayOutcome::stopped, replay.verify ? "" : "the run ended here");
    const std::size_t at = replay.file.cut_at ? replay.file.cut_at : replay.file.size;
    leave(ReplayOutcome::cut_short, replay.path + " is cut short at byte " + std::to_string(at) + ", " + where());
}

bool pending_is_end() {
    return replay.has_pending && replay.pending.kind == RecordKind::mark && replay.pending.sub == MARK_END;
}

// The run stopped there (the window was closed, or it was killed) while the game went on.
bool recording_stops() {
    return !replay.has_pending ||
           (replay.pending.kind == RecordKind::mark && replay.pending.sub == MARK_END && replay.pending.skip == 0);
}

// The record for a call whose answer is always stored.
JournalRecord take(RecordKind kind, uint8_t sub, const char* asked) {
    const JournalRecord& p = replay.pending;
    if (recording_stops())
        recording_ends();
    else if (p.skip > 0)
        differ(std::string("the game asks for ") + asked + " where the recording has held keys or key reads");
    // Only texts, files and marks have subkinds; the others always read 0.
    else if (p.kind != kind || p.sub != sub)
        differ(std::string("the game asks for ") + asked + " where the recording has " + record_name(p.kind, p.sub));
    if (replay.stopping) {
        JournalRecord none;
        none.kind = kind;
        none.sub = sub;
        return none;
    }
    JournalRecord r = p;
    advance();
    if (r.kind == RecordKind::clock || r.kind == RecordKind::key) {
        if (std::isnan(replay.first_time)) replay.first_time = r.time;
        replay.last_time = r.time;
    }
    return r;
}

// A call whose usual answer is not stored: true when it gets that answer, false when the
// pending record of `kind` answers it.
bool predicted(RecordKind kind, const char* asked) {
    if (recording_stops()) recording_ends();
    if (replay.stopping) return true;
    JournalRecord& p = replay.pending;
    if (p.skip > 0) {
        --p.skip;
        return true;
    }
    if (p.kind != kind)
        differ(std::string("the game asks for ") + asked + " where the recording has " + record_name(p.kind, p.sub));
    return false;
}

std::string hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%08llx", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace journal_detail

double journal_answer_clock() { return take(RecordKind::clock, 0, "the clock").time; }

bool journal_answer_held(int scan_code) {
    const bool in_range = scan_code >= 0 && scan_code <= 255;
    if (predicted(RecordKind::held_flip, "a held key")) return in_range && replay.held[scan_code];
    take(RecordKind::held_flip, 0, "a held key");
    if (!in_range) differ("the game asks for a key that has no scan code");
    replay.held.flip(scan_code);
    return replay.held[scan_code];
}

std::string journal_answer_key(double& time) {
    if (predicted(RecordKind::key, "a key")) return "";
    JournalRecord r = take(RecordKind::key, 0, "a key");
    time = r.time;
    return r.text;
}

void journal_answer_wait_any_key() {
    if (recording_stops()) recording_ends();
    if (replay.pending.skip == 0)
        differ("the game waits for a key press where the recording has " +
               std::string(record_name(replay.pending.kind, replay.pending.sub)));
    if (!replay.stopping) --replay.pending.skip;
}

void journal_answer_server(int& status, int& retry_after, std::string& body) {
    JournalRecord r = take(RecordKind::text, TEXT_SERVER_ANSWER, "a server's answer");
    status = static_cast<int>(r.number);
    retry_after = static_cast<int>(std::min<uint64_t>(r.number2, INT_MAX));
    body = std::move(r.text);
}

std::string journal_answer_date() { return take(RecordKind::text, TEXT_DATE, "the date").text; }

long journal_answer_file_length() {
    return static_cast<long>(std::min<uint64_t>(take(RecordKind::file, FILE_LENGTH, "a file's length").number,
                                                static_cast<uint64_t>(LONG_MAX)));
}

bool journal_answer_file_read(void* data, std::size_t size) {
    JournalRecord r = take(RecordKind::file, FILE_READ, "a file's bytes");
    if (!r.number) return false;
    if (r.text.size() != size) {
        differ("the game reads " + std::to_string(size) + " bytes where the recording has " +
               std::to_string(r.text.size()));
        return false;
    }
    std::memcpy(data, r.text.data(), size);
    return true;
}

uint64_t journal_answer_seed() {
    const uint64_t seed = take(RecordKind::mark, MARK_SEED, "the random seed").number;
    if (!replay.has_seed) replay.seed = seed;
    replay.has_seed = true;
    return seed;
}

void sys_replay_rewind() {
    Replay kept = std::move(replay);
    replay = Replay{};
    replay.on = true;
    replay.verify = kept.verify;
    replay.one_game = kept.one_game;
    replay.answering = !kept.one_game;
    replay.speed = kept.speed;
    replay.path = std::move(kept.path);
    replay.file = std::move(kept.file);
    replay.started = kept.started;
    replay.paused = kept.paused;
    replay.seek_to = kept.seek_to;
    replay.length = kept.length;
    replay.level_source = kept.level_source;
    replay.score_source = kept.score_source;
    replay.rewound = true;
    replay.cursor = RecordingCursor{&replay.file};
    advance();
}

bool sys_replay_asking_options(uint64_t& flags) {
    flags = replay.file.header.asking_options;
    return replay.on && replay.file.header.has_asking_options;
}

ReplayKind sys_replay_open(const std::string& path, bool verify, int speed, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!host_read_recording(path, std::string_view(RECORDING_MAGIC, sizeof RECORDING_MAGIC), RECORDING_MAX_FILE, bytes,
                             error))
        return ReplayKind::refused;
    return sys_replay_open_bytes(path, bytes, verify, speed, error);
}

ReplayKind sys_replay_open_bytes(const std::string& name, std::span<const uint8_t> bytes, bool verify, int speed,
                                 std::string& error) {
    journal_reset();
    std::string why;
    if (!parse_recording(bytes.data(), bytes.size(), replay.file, why)) {
        error = name + " is refused: " + why;
        replay = Replay{};
        return ReplayKind::refused;
    }
    replay.on = true;
    replay.verify = verify;
    replay.speed = std::max(speed, 1);
    replay.path = name;
    replay.one_game = replay.file.header.kind == RECORDING_KIND_GAME;
    replay.answering = !replay.one_game;
    replay.cursor = RecordingCursor{&replay.file};
    replay.started = monotonic_seconds();
    if (!verify) replay.length = summarize_recording(replay.file).played_seconds;
    advance();
    return replay.one_game ? ReplayKind::one_game : ReplayKind::whole_run;
}

ReplayReport sys_replay_finish() {
    if (!replay.stopping && !replay.has_pending)
        recording_ends();
    else if (!replay.stopping && (!pending_is_end() || replay.pending.skip > 0))
        differ("the game ends where the recording goes on");
    if (!replay.stopping) return finish(ReplayOutcome::as_recorded, "");
    // The replay ended while the game code ran, which has returned since.
    replay = Replay{};
    return std::exchange(stopped_report, ReplayReport{});
}

bool sys_replay_game_goes_on() {
    if (!journal_answering() || replay.stopping || recording_stops()) return false;
    const JournalRecord& p = replay.pending;
    return p.skip > 0 || p.kind != RecordKind::mark || p.sub != MARK_GAME_ENDS;
}

bool sys_replay_stopping() { return replay.stopping; }

bool sys_replay_restarting() { return replay.restarting; }

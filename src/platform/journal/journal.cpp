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
#include "platform/journal/recording_format.h"
#include "platform/platform.h"

namespace {

// Steering keys, as the key queue holds them (an extended key's set-1 scan code after 0xFF).
constexpr std::string_view KEY_LEFT_ARROW = "\xFF\x4B";
constexpr std::string_view KEY_RIGHT_ARROW = "\xFF\x4D";
constexpr int REPLAY_MAX_SPEED = 16;
constexpr double REPLAY_SEEK_SECONDS = 10;

// A file being written gets its records at least once a second of play, so a killed run loses
// at most that much.
constexpr double FLUSH_SECONDS = 1.0;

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

Writer run_writer;   // --record: the whole run
Writer game_writer;  // the game in progress, kept as the last game when it ends
RecordingSink run_sink;
bool screen_is_up = false;
bool run_write_failed = false;  // said on stderr when it happened; the run ends with status 1
uint64_t asking_options = 0;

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
    bool rewound = false;
};

Replay replay;
// Where a game stopped by the run's end keeps its recording (the daily game's); "" for nowhere.
std::string stopped_game_path;

void write_failed() {
    std::fprintf(stderr, "kelvaran: cannot write the recording %s: %s; recording stopped\n", run_sink.path.c_str(),
                 std::strerror(errno));
    run_write_failed = true;
    host_close_recording(run_sink);
    run_writer = Writer{};
}

// The file is not touched until the game's screen is up: a mistaken --record harms nothing.
void write_out(Writer& w) {
    frame_chunk(w.encoder, w.bytes);
    if (w.file && !w.bytes.empty()) {
        std::fwrite(w.bytes.data(), 1, w.bytes.size(), w.file);
        std::fflush(w.file);
        w.bytes.clear();
        return;
    }
    if (!w.to_file || w.bytes.empty() || !screen_is_up) return;
    if (!host_write_recording(run_sink, w.bytes.data(), w.bytes.size())) return write_failed();
    w.bytes.clear();
}

void put(Writer& w, JournalRecord r) {
    r.skip = w.skip;
    w.skip = 0;
    encode_record(w.encoder, r);
    const bool timed = r.kind == RecordKind::clock || r.kind == RecordKind::key;
    if (w.encoder.chunk.size() >= RECORDING_CHUNK_TARGET) frame_chunk(w.encoder, w.bytes);
    if ((w.to_file || w.file) && (r.kind == RecordKind::mark || (timed && r.time >= w.flushed_at + FLUSH_SECONDS))) {
        write_out(w);
        if (timed) w.flushed_at = r.time;
    }
}

void put_all(const JournalRecord& r) {
    for (Writer* w : {&run_writer, &game_writer})
        if (w->on) put(*w, r);
}

void predicted_all() {
    for (Writer* w : {&run_writer, &game_writer})
        if (w->on) ++w->skip;
}

// The replay is answered with the masked text, so the mask must keep its length: a mask that
// does not is a fault of the caller's, and the whole text is withheld instead.
void masked(std::string& text, SysSecretMask mask) {
    if (!mask || text.empty()) return;
    const std::size_t size = text.size();
    mask(text);
    if (text.size() != size) text.assign(size, '*');
}

JournalRecord mark(uint8_t sub) {
    JournalRecord r;
    r.kind = RecordKind::mark;
    r.sub = sub;
    return r;
}

void end_run_recording() {
    if (!run_writer.on) return;
    put(run_writer, mark(MARK_END));
    write_out(run_writer);
    if (!run_writer.on) return;  // the write failed, and said so
    if (!host_close_recording(run_sink)) write_failed();
    run_writer = Writer{};
    exit_signals_defer(false);
}

void at_exit() {
    end_run_recording();
    if (!run_write_failed) return;
    std::fflush(nullptr);
    _exit(1);
}

std::string utc_now() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    if (!gmtime_r(&now, &utc)) return "";
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

RecordingHeader header_of(uint8_t kind, std::string_view game_version) {
    RecordingHeader header;
    header.kind = kind;
    header.game_version = game_version;
    header.made = utc_now();
    header.asking_options = asking_options;
    return header;
}

std::string clock_text(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    const long tenths = std::lround(seconds * 10);
    char text[40];
    std::snprintf(text, sizeof text, "%ld:%02ld.%ld", tenths / 600, tenths / 10 % 60, tenths % 10);
    return text;
}

double played_seconds() { return std::isnan(replay.first_time) ? 0 : replay.last_time - replay.first_time; }

std::string where() {
    std::string at = replay.games_begun == 0 ? "before the first game"
                                             : "in game " + std::to_string(replay.games_begun) + ", movement step " +
                                                   std::to_string(replay.steps);
    return at + " (" + clock_text(played_seconds()) + " into the recording)";
}

// What the replay came to so far; the replay itself is over afterwards.
ReplayReport finish(ReplayOutcome outcome, const std::string& line) {
    ReplayReport report;
    report.outcome = outcome;
    report.message = line;
    report.name = replay.path;
    report.game_version = replay.file.header.game_version;
    report.made = replay.file.header.made;
    report.format_version = replay.file.header.format_version;
    report.has_seed = replay.has_seed;
    report.seed = replay.seed;
    report.daily = replay.daily;
    report.day_seed = replay.day_seed;
    report.games = replay.games_ended;
    report.last_score = replay.score;
    report.last_level = replay.level;
    report.played_seconds = played_seconds();
    report.wall_seconds = monotonic_seconds() - replay.started;
    replay = Replay{};
    return report;
}

// The game cannot go on without an answer: the replay unwinds out of it to sys_replay_run.
[[noreturn]] void leave(ReplayOutcome outcome, const std::string& line) { throw ReplayEnd{finish(outcome, line)}; }

[[noreturn]] void differ(const std::string& what) {
    std::string line = replay.path + " differs " + where() + ": " + what;
    if (replay.file.header.game_version.size())
        line += " (recorded by version " + replay.file.header.game_version + ")";
    leave(ReplayOutcome::differs, line);
}

const char* kind_name(RecordKind kind, uint8_t sub) {
    switch (kind) {
        case RecordKind::clock:
            return "a clock reading";
        case RecordKind::held_flip:
            return "a held key";
        case RecordKind::key:
            return "a key";
        case RecordKind::checkpoint:
            return "a movement step";
        case RecordKind::text:
            return sub == TEXT_DATE ? "the date" : "a server's answer";
        case RecordKind::file:
            return "the score file";
        case RecordKind::mark:
            return sub == MARK_SEED          ? "the random seed"
                   : sub == MARK_GAME_BEGINS ? "the start of a game"
                   : sub == MARK_GAME_ENDS   ? "the end of a game"
                   : sub == MARK_DAILY       ? "a daily game"
                                             : "the end of the run";
    }
    return "something else";
}

void advance() { replay.has_pending = next_record(replay.cursor, replay.pending); }

// The recording is used up while the game goes on: it was cut short (a run that was killed, a
// damaged last chunk), or the run was ended there.
[[noreturn]] void recording_ends() {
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
    if (recording_stops()) recording_ends();
    const JournalRecord& p = replay.pending;
    if (p.skip > 0)
        differ(std::string("the game asks for ") + asked + " where the recording has held keys or key reads");
    // Only texts, files and marks have subkinds; the others always read 0.
    if (p.kind != kind || p.sub != sub)
        differ(std::string("the game asks for ") + asked + " where the recording has " + kind_name(p.kind, p.sub));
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
    JournalRecord& p = replay.pending;
    if (p.skip > 0) {
        --p.skip;
        return true;
    }
    if (p.kind != kind)
        differ(std::string("the game asks for ") + asked + " where the recording has " + kind_name(p.kind, p.sub));
    return false;
}

std::string hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%08llx", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace

bool journal_playing_back() { return replay.on; }
bool journal_answering() { return replay.on && replay.answering; }
bool journal_verifying() { return replay.on && replay.verify; }
bool journal_recording() { return run_writer.on || game_writer.on; }

void journal_record_clock(double time) {
    JournalRecord r;
    r.kind = RecordKind::clock;
    r.time = time;
    put_all(r);
}

void journal_record_held(int scan_code, bool held) {
    if (scan_code < 0 || scan_code > 255) return;
    for (Writer* w : {&run_writer, &game_writer}) {
        if (!w->on) continue;
        if (w->held[scan_code] == held) {
            ++w->skip;
            continue;
        }
        w->held[scan_code] = held;
        JournalRecord r;
        r.kind = RecordKind::held_flip;
        put(*w, r);
    }
}

void journal_record_key(const std::string& key, double time) {
    if (key.empty()) return predicted_all();
    JournalRecord r;
    r.kind = RecordKind::key;
    r.text = key.substr(0, RECORDING_MAX_KEY);
    r.time = time;
    put_all(r);
}

void journal_record_wait_any_key() { predicted_all(); }

void journal_record_date(const std::string& date) {
    JournalRecord r;
    r.kind = RecordKind::text;
    r.sub = TEXT_DATE;
    r.text = date.substr(0, RECORDING_MAX_TEXT);
    put_all(r);
}

void journal_record_file_length(long length) {
    JournalRecord r;
    r.kind = RecordKind::file;
    r.sub = FILE_LENGTH;
    r.number = static_cast<uint64_t>(std::max(length, 0L));
    put_all(r);
}

void journal_record_file_read(bool ok, const void* data, std::size_t size, SysSecretMask mask) {
    if (!journal_recording()) return;
    JournalRecord r;
    r.kind = RecordKind::file;
    r.sub = FILE_READ;
    r.number = ok && size <= RECORDING_MAX_TEXT;
    if (r.number) r.text.assign(static_cast<const char*>(data), size);
    masked(r.text, mask);
    put_all(r);
}

void journal_record_seed(uint64_t seed) {
    JournalRecord r = mark(MARK_SEED);
    r.number = seed;
    put_all(r);
}

void journal_record_server(int status, int retry_after, const std::string& body, SysSecretMask mask) {
    if (!journal_recording()) return;
    JournalRecord r;
    r.kind = RecordKind::text;
    r.sub = TEXT_SERVER_ANSWER;
    r.number = static_cast<uint64_t>(std::clamp(status, 0, 999));
    r.number2 = static_cast<uint64_t>(std::max(retry_after, 0));
    r.text = body.substr(0, RECORDING_MAX_TEXT);
    masked(r.text, mask);
    put_all(r);
}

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
               std::string(kind_name(replay.pending.kind, replay.pending.sub)));
    --replay.pending.skip;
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
    if (r.text.size() != size)
        differ("the game reads " + std::to_string(size) + " bytes where the recording has " +
               std::to_string(r.text.size()));
    std::memcpy(data, r.text.data(), size);
    return true;
}

uint64_t journal_answer_seed() {
    const uint64_t seed = take(RecordKind::mark, MARK_SEED, "the random seed").number;
    if (!replay.has_seed) replay.seed = seed;
    replay.has_seed = true;
    return seed;
}

bool journal_pace_started() { return !std::isnan(replay.pace_backend); }

void journal_start_pace(double time, double backend_now) {
    replay.pace_backend = backend_now;
    replay.pace_time = time;
}

double journal_pace_due(double time) { return replay.pace_backend + (time - replay.pace_time) / replay.speed; }

void journal_stop_replay() { leave(ReplayOutcome::stopped, "replay stopped"); }

bool journal_paused() { return replay.paused; }

bool journal_rewound() { return replay.on && replay.rewound; }

bool journal_seeking(double time) {
    if (std::isnan(replay.seek_to)) return false;
    if (time - replay.first_time < replay.seek_to) return true;
    // Arrived: the pace starts again from here, as at the start of a replay.
    replay.seek_to = NAN;
    replay.pace_backend = NAN;
    return false;
}

void journal_steer(const std::string& key, double time, double backend_now) {
    const double position = std::isnan(replay.first_time) ? 0 : time - replay.first_time;
    if (key == "\x1b") journal_stop_replay();
    if (key == " ") {
        replay.paused = !replay.paused;
    } else if (key == "+" || key == "=") {
        replay.speed = std::min(replay.speed * 2, REPLAY_MAX_SPEED);
    } else if (key == "-") {
        replay.speed = std::max(replay.speed / 2, 1);
    } else if (key == KEY_RIGHT_ARROW) {
        replay.seek_to = position + REPLAY_SEEK_SECONDS;
        return;
    } else if (key == KEY_LEFT_ARROW) {
        replay.seek_to = std::max(position - REPLAY_SEEK_SECONDS, 0.0);
        // Back is the game from its start again, run ahead to there.
        throw ReplayRestart{};
    } else {
        return;
    }
    journal_start_pace(time, backend_now);
}

std::string journal_status_line() {
    char head[96];
    std::snprintf(head, sizeof head, " %s / %s   x%d", clock_text(played_seconds()).c_str(),
                  clock_text(replay.length).c_str(), replay.speed);
    std::string line = head;
    if (replay.games_begun > 0) {
        line += "   game " + std::to_string(replay.games_begun);
        if (replay.level_source) line += ", level " + std::to_string(replay.level_source());
    }
    line += replay.paused ? "   PAUSED: Space plays" : "   Space pause";
    return line + "  Left/Right 10 s  +/- speed  Esc stop";
}

void sys_replay_level_source(int (*level)()) { replay.level_source = level; }

double sys_replay_position() { return played_seconds(); }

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
    replay.rewound = true;
    replay.cursor = RecordingCursor{&replay.file};
    advance();
}

void journal_reset() {
    end_run_recording();
    run_write_failed = false;
    screen_is_up = false;
    if (game_writer.file) std::fclose(game_writer.file);
    game_writer = Writer{};
    replay = Replay{};
    stopped_game_path.clear();
}

std::string replay_summary(const ReplayReport& report) {
    std::string line = report.name + ": " + std::to_string(report.games) + (report.games == 1 ? " game" : " games");
    if (report.games > 0)
        line += ", the last ended on level " + std::to_string(report.last_level) + " with a score of " +
                std::to_string(report.last_score);
    char figures[96];
    std::snprintf(figures, sizeof figures, "; %s of play in %.2f s", clock_text(report.played_seconds).c_str(),
                  report.wall_seconds);
    return line + figures;
}

bool sys_record_run(const std::string& path, std::string_view game_version, const std::string& keep_path,
                    std::string& error) {
    journal_reset();
    if (!host_open_recording(path, keep_path, run_sink, error)) return false;
    run_writer.on = true;
    run_writer.to_file = true;
    run_writer.bytes = encode_recording_start(header_of(RECORDING_KIND_RUN, game_version));
    write_out(run_writer);
    // However the run ends, the recording gets its end mark: at exit, and on a signal to end, which
    // waits for the game's next call to the machine instead of ending in the handler.
    exit_signals_defer(true);
    static bool registered = false;
    if (!registered) std::atexit(at_exit);
    registered = true;
    return true;
}

void journal_screen_opened() {
    screen_is_up = true;
    if (run_writer.on) write_out(run_writer);
}

void sys_set_asking_options(uint64_t flags) { asking_options = flags; }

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

bool sys_recording_info(const std::string& path, RecordingInfo& info, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!host_read_recording(path, std::string_view(RECORDING_MAGIC, sizeof RECORDING_MAGIC), RECORDING_MAX_FILE, bytes,
                             error))
        return false;
    RecordingFile file;
    std::string why;
    if (!parse_recording(bytes.data(), bytes.size(), file, why)) {
        error = path + " is refused: " + why;
        return false;
    }
    const RecordingSummary summary = summarize_recording(file);
    info = RecordingInfo{};
    info.name = path;
    info.whole_run = file.header.kind == RECORDING_KIND_RUN;
    info.format_version = file.header.format_version;
    info.game_version = file.header.game_version;
    info.made = file.header.made;
    info.has_asking_options = file.header.has_asking_options;
    info.asking_options = file.header.asking_options;
    info.has_seed = summary.has_seed;
    info.seed = summary.seed;
    info.games_begun = summary.games_begun;
    info.games = summary.games;
    info.last_score = summary.last_score;
    info.last_level = summary.last_level;
    info.played_seconds = summary.played_seconds;
    info.bytes = file.size;
    info.has_end = file.has_end;
    info.cut_at = file.cut_at ? file.cut_at : file.has_end ? 0 : file.size;
    return true;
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
    if (!replay.has_pending) recording_ends();
    if (!pending_is_end() || replay.pending.skip > 0) differ("the game ends where the recording goes on");
    return finish(ReplayOutcome::as_recorded, "");
}

void sys_checkpoint(uint64_t state_checksum) {
    const uint64_t checksum = state_checksum & 0xFFFFFFFFu;
    if (journal_answering()) {
        ++replay.steps;
        JournalRecord r = take(RecordKind::checkpoint, 0, "a movement step");
        if (r.number != checksum) differ("game state checksum " + hex(checksum) + ", recorded " + hex(r.number));
        if (r.number2 != sys_random_draws())
            differ(std::to_string(sys_random_draws()) + " random draws, recorded " + std::to_string(r.number2));
        return;
    }
    if (!journal_recording()) return;
    JournalRecord r;
    r.kind = RecordKind::checkpoint;
    r.number = checksum;
    r.number2 = sys_random_draws();
    put_all(r);
}

bool sys_game_begins(void* state, std::size_t size, std::string_view game_version) {
    if (replay.on) {
        if (replay.one_game && replay.answering) differ("a second game begins");
        replay.answering = true;
        JournalRecord r = take(RecordKind::mark, MARK_GAME_BEGINS, "the start of a game");
        ++replay.games_begun;
        replay.steps = 0;
        if (r.text.size() != size) differ("a game that starts from a state of another size");
        if (replay.one_game) {
            replay.has_seed = true;
            replay.seed = r.number;
            random_restore(r.number, r.number2);
            replay.held.reset();
            std::memcpy(state, r.text.data(), size);
            return true;
        }
        if (std::memcmp(state, r.text.data(), size) != 0)
            differ("the high-score table or the last name at the start of the game");
        if (r.number != random_seed() || r.number2 != sys_random_draws())
            differ("the random source at the start of the game");
        return false;
    }
    if (game_writer.file) std::fclose(game_writer.file);
    game_writer = Writer{};
    game_writer.on = true;
    // The game's recording goes to an unnamed temporary file as it is made, so a long game costs no
    // memory; in memory only when there is no temporary folder.
    game_writer.file = std::tmpfile();
    game_writer.bytes = encode_recording_start(header_of(RECORDING_KIND_GAME, game_version));
    JournalRecord r = mark(MARK_GAME_BEGINS);
    r.number = random_seed();
    r.number2 = sys_random_draws();
    r.text.assign(static_cast<const char*>(state), std::min(size, RECORDING_MAX_TEXT));
    put_all(r);
    return false;
}

void sys_game_daily(bool& daily, uint64_t& day_seed) {
    if (replay.on) {
        // The recording says which mazes the game played; the checkpoints show whether it did.
        const bool recorded = !recording_stops() && replay.pending.skip == 0 &&
                              replay.pending.kind == RecordKind::mark && replay.pending.sub == MARK_DAILY;
        daily = recorded;
        if (!recorded) return;
        day_seed = take(RecordKind::mark, MARK_DAILY, "a daily game").number;
        if (!replay.daily) replay.day_seed = day_seed;
        replay.daily = true;
        return;
    }
    if (!daily) return;
    JournalRecord r = mark(MARK_DAILY);
    r.number = day_seed;
    put_all(r);
}

namespace {

// The run ends (the window closed, a signal) with a game going on: its recording so far is kept,
// with the end mark that says it was stopped there.
void keep_stopped_game() {
    if (stopped_game_path.empty() || !game_writer.on) return;
    put(game_writer, mark(MARK_END));
    write_out(game_writer);
    if (game_writer.file)
        files_write_copy(stopped_game_path, game_writer.file);
    else
        host_write_file(stopped_game_path, game_writer.bytes.data(), game_writer.bytes.size());
    stopped_game_path.clear();
}

}  // namespace

void sys_keep_game_if_stopped(const std::string& path) {
    if (replay.on) return;
    static bool registered = false;
    if (!registered) std::atexit(keep_stopped_game);
    registered = true;
    stopped_game_path = path;
    // A signal then waits for the game's next call, so that the handler above runs.
    exit_signals_defer(run_writer.on || !path.empty());
}

void sys_game_ends(uint32_t score, int level, uint64_t left_checksum, const std::string& keep_path) {
    if (replay.on) {
        JournalRecord r = take(RecordKind::mark, MARK_GAME_ENDS, "the end of a game");
        ++replay.games_ended;
        replay.score = score;
        replay.level = static_cast<uint64_t>(level);
        if (r.number != score)
            differ("final score " + std::to_string(score) + ", recorded " + std::to_string(r.number));
        if (r.number2 != static_cast<uint64_t>(level))
            differ("final level " + std::to_string(level) + ", recorded " + std::to_string(r.number2));
        if (r.number3 != (left_checksum & 0xFFFFFFFFu)) differ("the high-score table or the name typed after the game");
        return;
    }
    JournalRecord r = mark(MARK_GAME_ENDS);
    r.number = score;
    r.number2 = static_cast<uint64_t>(std::clamp(level, 0, 65535));
    r.number3 = left_checksum & 0xFFFFFFFFu;
    put_all(r);
    if (!game_writer.on) return;
    stopped_game_path.clear();
    put(game_writer, mark(MARK_END));
    write_out(game_writer);
    if (game_writer.file) {
        files_write_copy(keep_path, game_writer.file);
        std::fclose(game_writer.file);
    } else {
        host_write_file(keep_path, game_writer.bytes.data(), game_writer.bytes.size());
    }
    game_writer = Writer{};
}

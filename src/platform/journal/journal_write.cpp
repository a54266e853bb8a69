// The journal's recording side: every answer to the recordings being made, framed and written.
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

// The run's file being written gets its records at least once a second of play, so a killed run
// loses at most that much.
constexpr double FLUSH_SECONDS = 1.0;

Writer run_writer;   // --record: the whole run
Writer game_writer;  // the game in progress, kept as the last game when it ends
RecordingSink run_sink;
bool screen_is_up = false;
bool run_write_failed = false;  // said on stderr when it happened; the run ends with status 1
uint64_t asking_options = 0;
std::string build_version;  // "": the release the game code names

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
    if (w.encoder.chunk.size() >= RECORDING_CHUNK_TARGET) {
        frame_chunk(w.encoder, w.bytes);
        // The game's temporary file takes each chunk as it is made: a long game costs no memory.
        if (w.file) write_out(w);
    }
    // Only the run's own file is kept as it is written. The game's is an unnamed temporary file,
    // copied whole to the last game's when the game ends: a chunk a second there would keep
    // nothing more through a kill or a power cut and make it some 30 % larger.
    const bool due = r.kind == RecordKind::mark || (w.to_file && timed && r.time >= w.flushed_at + FLUSH_SECONDS);
    if ((w.to_file || w.file) && due) {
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
    // Formatted by hand, not strftime: the page's runtime carries a large strftime for this one stamp.
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                  utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

RecordingHeader header_of(uint8_t kind, std::string_view game_version) {
    RecordingHeader header;
    header.kind = kind;
    header.game_version = build_version.empty() ? game_version : build_version;
    header.made = utc_now();
    header.asking_options = asking_options;
    return header;
}

}  // namespace journal_detail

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

bool sys_record_run(const std::string& path, std::string_view game_version, const std::vector<SysKeptFile>& kept,
                    std::string& error) {
    journal_reset();
    if (!host_open_recording(path, kept, std::string_view(RECORDING_MAGIC, sizeof RECORDING_MAGIC), run_sink, error))
        return false;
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

void sys_set_build_version(std::string_view version) { build_version = version; }

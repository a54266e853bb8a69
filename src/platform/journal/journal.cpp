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

#include "platform/common/pause_request.h"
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

namespace {

// Where a game stopped by the run's end keeps its recording (the daily game's); "" for nowhere.
std::string stopped_game_path;
// Beside it, that game's recording as it is made, so that a run that dies keeps the game too.
std::string game_part_path;

void forget_game_part() {
    if (!game_part_path.empty()) std::remove(game_part_path.c_str());
    game_part_path.clear();
}

}  // namespace

bool journal_playing_back() { return replay.on; }
bool journal_answering() { return replay.on && replay.answering; }
bool journal_verifying() { return replay.on && replay.verify; }
bool journal_recording() { return run_writer.on || game_writer.on; }

void journal_reset() {
    end_run_recording();
    run_write_failed = false;
    screen_is_up = false;
    if (game_writer.file) std::fclose(game_writer.file);
    game_writer = Writer{};
    replay = Replay{};
    stopped_game_path.clear();
    forget_game_part();
}

void sys_checkpoint(uint64_t state_checksum) {
    const uint64_t checksum = state_checksum & 0xFFFFFFFFu;
    // The step's square is drawn on the loop's next pass: a pause taken before it shows no player.
    pause_request_disarm();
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
        if (replay.stopping) return false;
        replay.begun_seed = r.number;
        replay.begun_draws = r.number2;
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
    // memory; in memory only when there is no temporary folder. A daily game's goes beside its kept
    // run instead, where the next start finds it should the game die.
    forget_game_part();
    if (!stopped_game_path.empty()) {
        game_part_path = stopped_game_path + ".part";
        game_writer.file = std::fopen(game_part_path.c_str(), "w+b");
        if (!game_writer.file) game_part_path.clear();
    }
    if (!game_writer.file) game_writer.file = std::tmpfile();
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
        if (!replay.daily) {
            replay.day_seed = day_seed;
            replay.daily_random_seed = replay.begun_seed;
            replay.daily_random_draws = replay.begun_draws;
        }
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
    forget_game_part();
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

bool sys_keep_died_game(const std::string& from, const std::string& to) {
    if (replay.on) return false;
    std::vector<uint8_t> bytes;
    std::string error;
    if (!host_read_recording(from, std::string_view(RECORDING_MAGIC, sizeof RECORDING_MAGIC), RECORDING_MAX_FILE, bytes,
                             error))
        return false;
    RecordingFile file;
    if (parse_recording(bytes.data(), bytes.size(), file, error) && !file.has_end) {
        // The chunks after the last whole one are what the death cut off; the records go on in a
        // chunk of their own, which inflates on from there.
        bytes.resize(file.cut_at ? file.cut_at : bytes.size());
        RecordingEncoder encoder;
        encode_record(encoder, mark(MARK_END));
        frame_chunk(encoder, bytes);
    }
    return host_write_file(to, bytes.data(), bytes.size());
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
    forget_game_part();
}

#include "run_recorder.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>

#include "autopilot.h"
#include "base/keys.h"
#include "base/options.h"
#include "base/version.h"
#include "maze/daily_seeding.h"
#include "maze/game_state.h"
#include "platform/headless/headless.h"
#include "platform/journal/journal.h"
#include "platform/platform.h"
#include "score_fixtures.h"
#include "screen_reader.h"
#include "shell/game_reset.h"
#include "shell/main_menu.h"
#include "shell/start_up.h"

namespace {

bool row_has(int row, const char* text) { return screen_row(row).find(text) != std::string::npos; }

struct OneGame {
    Autopilot pilot;
    bool walk = true;
    int titles = 0, completes = 0;
    bool quitting = false, quit_held = false;
    // The day's level comes back after a lost life with its pellets where they started: the walker
    // sets off only once no poison pellet lies beside the first stretch of its way.
    bool waiting = false;

    bool way_ahead_clear() const {
        const std::size_t end = std::min(pilot.path.size(), std::size_t{40});
        for (int j = 0; j < game.poison_count; ++j)
            for (std::size_t i = 0; i < end; ++i)
                if (std::abs(pilot.path[i].x - game.poison[j].x) + std::abs(pilot.path[i].y - game.poison[j].y) <= 1)
                    return false;
        return true;
    }

    void operator()(HeadlessWait why) {
        const double now = headless_now();
        if (why == HeadlessWait::idle) {
            if (quitting && !quit_held) {
                quit_held = true;
                headless_hold(SC_ESCAPE, now + 0.05, now + 0.3);
            }
            if (waiting && way_ahead_clear()) {
                waiting = false;
                pilot.walking = true;
                pilot.draws_seen = sys_random_draws();
            }
            autopilot_on_idle(pilot);
            return;
        }
        if (why == HeadlessWait::any_key) {
            headless_press("x", now + 0.7);
        } else if (row_has(27, "KELVARAN ")) {
            headless_press(titles++ == 0 ? "\r" : "\x1b", now + 0.4);
        } else if (row_has(40, "Enter your name:")) {
            headless_type("Srv\r", now + 0.3);
        } else if (row_has(1, "C O M P L E T E")) {
            ++completes;
            headless_press("\r", now + 0.5);
        } else if (row_has(1, "L E V E L") || row_has(1, "Y O U   D I E D")) {
            headless_press("\r", now + 0.5);
            autopilot_start(pilot);
            quitting = completes > 0 || !walk;
            waiting = !quitting;
            pilot.walking = false;
        } else {
            headless_press("\r", now + 0.5);
        }
    }
};

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

namespace {

std::string record_daily_game(uint64_t seed, uint64_t run_seed, bool walk, int& completes) {
    ScoreFolder folder;
    const std::string path = (folder.root() / "run.krec").string();
    headless_reset(1);
    reset_game_state(GameOptions{}, RememberedOptions{});
    options.seed = run_seed;
    options.seed_given = true;
    std::string error;
    if (!sys_record_run(path, GAME_VERSION, "", error)) throw std::runtime_error(error);
    OneGame script;
    script.walk = walk;
    headless_set_driver([&script](HeadlessWait why) { script(why); });
    start_up();
    // The game from the title plays the day's mazes of `seed`, as a daily game does.
    daily_seeding = {true, seed};
    main_menu();
    journal_reset();
    headless_reset();
    options = GameOptions{};
    completes = script.completes;
    return file_text(path);
}

}  // namespace

std::string record_one_game(uint64_t seed, bool walk) {
    int completes = 0;
    return record_daily_game(seed, seed, walk, completes);
}

std::string record_walked_game(uint64_t seed) {
    // A lost life brings the day's level back with its pellets where they started, so a hard day
    // can beat the blind walker every time; another run of the player's own chance gets through.
    int completes = 0;
    std::string bytes;
    for (uint64_t run_seed = seed; completes == 0 && run_seed < seed + 40; ++run_seed)
        bytes = record_daily_game(seed, run_seed, true, completes);
    return bytes;
}

std::string rewrite_recording(const std::string& bytes, const std::function<bool(JournalRecord&)>& change) {
    RecordingFile file;
    std::string error;
    if (!parse_recording(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), file, error))
        throw std::runtime_error(error);
    RecordingEncoder encoder;
    std::vector<uint8_t> out = encode_recording_start(file.header);
    RecordingCursor cursor{&file};
    JournalRecord record;
    uint64_t carried = 0;
    while (next_record(cursor, record)) {
        record.skip += carried;
        carried = 0;
        if (!change(record)) {
            carried = record.skip;
            continue;
        }
        encode_record(encoder, record);
        if (encoder.chunk.size() >= RECORDING_CHUNK_TARGET) frame_chunk(encoder, out);
    }
    frame_chunk(encoder, out);
    return {out.begin(), out.end()};
}

std::string deflate_bomb(std::size_t inflated) {
    RecordingHeader header;
    header.game_version = std::string(GAME_VERSION);
    RecordingEncoder encoder;
    std::vector<uint8_t> out = encode_recording_start(header);
    encoder.chunk.assign(inflated, 0);
    frame_chunk(encoder, out);
    return {out.begin(), out.end()};
}

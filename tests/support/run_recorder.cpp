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
#include "daily/daily_config.h"
#include "daily/daily_game.h"
#include "flow/run_game.h"
#include "maze/daily_seeding.h"
#include "maze/game_state.h"
#include "platform/headless/headless.h"
#include "platform/journal/journal.h"
#include "platform/platform.h"
#include "score_fixtures.h"
#include "scores/score_paths.h"
#include "screen_reader.h"
#include "shell/game_reset.h"
#include "shell/start_up.h"

namespace {

bool row_has(int row, const char* text) { return screen_row(row).find(text) != std::string::npos; }

struct OneGame {
    Autopilot pilot;
    bool walk = true;
    // Seconds of play the walker stands still at first: the pellets wander meanwhile, so another
    // delay meets them elsewhere.
    double set_off_delay = 0;
    double level_begins = 0;
    int titles = 0, completes = 0;
    // quitting is decided at each level or death prompt; quit_held lets Esc be scheduled only
    // once, as idle waits keep coming while the level runs.
    bool quitting = false, quit_held = false;
    // The day's level comes back after a lost life with its pellets where they started: the walker
    // sets off only once no poison pellet lies beside the first stretch of its way.
    bool waiting = false;

    void operator()(HeadlessWait why) {
        const double now = headless_now();
        if (why == HeadlessWait::idle) {
            if (quitting && !quit_held) {
                quit_held = true;
                headless_hold(SC_ESCAPE, now + 0.05, now + 0.3);
            }
            if (waiting && now >= level_begins + set_off_delay && autopilot_way_clear(pilot)) {
                waiting = false;
                pilot.walking = true;
                pilot.draws_seen = sys_random_draws();
            }
            autopilot_on_idle(pilot);
            return;
        }
        if (why == HeadlessWait::any_key) {
            headless_press("x", now + 0.7);
        } else if (row_has(72, "Leave the")) {
            headless_press("y", now + 0.3);
        } else if (row_has(27, "KELVARAN ")) {
            headless_press(titles++ == 0 ? "\r" : "\x1b", now + 0.4);
        } else if (row_has(40, "Enter your name:")) {
            headless_type("Srv\r", now + 0.3);
        } else if (row_has(1, "C O M P L E T E")) {
            ++completes;
            headless_press("\r", now + 0.5);
        } else if (row_has(1, "L E V E L") || row_has(1, "Y O U   D I E D")) {
            headless_press("\r", now + 0.5);
            level_begins = now + 0.5;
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

// The game code `play` from a fresh start in a score folder of its own, driven by `script`; the
// recording the game kept of its last game.
template <class Play>
std::string play_headless(OneGame& script, Play play) {
    ScoreFolder folder;
    headless_reset(1);
    reset_game_state(GameOptions{}, RememberedOptions{});
    headless_set_driver([&script](HeadlessWait why) { script(why); });
    start_up();
    play(folder);
    journal_reset();
    headless_reset();
    daily_seeding = DailySeeding{};
    options = GameOptions{};
    return file_text(score_directory() + SYS_PATH_SEPARATOR + LAST_GAME_FILE_NAME);
}

// One game as the daily game plays it once it holds its ticket: the day's mazes, the random source
// seeded from the ticket's nonce, the game from its level screen on.
std::string record_daily_game(uint64_t day_seed, uint64_t nonce, bool walk, double set_off_delay, int& completes) {
    OneGame script;
    script.walk = walk;
    script.set_off_delay = set_off_delay;
    std::string bytes = play_headless(script, [&](const ScoreFolder&) {
        begin_daily_seeding(day_seed, true, nonce);
        run_game();
    });
    completes = script.completes;
    return bytes;
}

}  // namespace

std::string record_one_game(uint64_t day_seed, uint64_t nonce, bool walk) {
    int completes = 0;
    return record_daily_game(day_seed, nonce, walk, 0, completes);
}

std::string record_walked_game(uint64_t day_seed, uint64_t nonce) {
    // A lost life brings the day's level back with its pellets where they started, so a hard day
    // can beat the blind walker; setting off later meets the pellets elsewhere.
    int completes = 0;
    std::string bytes;
    for (int attempt = 0; completes == 0 && attempt < 40; ++attempt)
        bytes = record_daily_game(day_seed, nonce, true, 0.37 * attempt, completes);
    return bytes;
}

std::string play_daily_game(const std::string& server, const std::string& board_name) {
    OneGame script;
    return play_headless(script, [&](const ScoreFolder& folder) {
        const std::string config_home = (folder.root() / "config").string();
        ::setenv("XDG_CONFIG_HOME", config_home.c_str(), 1);
        DailyConfig config;
        config.server = server;
        config.board_name = board_name;
        save_daily_config(config);
        daily_game();
        ::unsetenv("XDG_CONFIG_HOME");
    });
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
        // A dropped record's skip moves on to the next one kept, so later records hold their
        // place: with skips 3, 5, 2 and the middle one dropped, the last becomes 7 and the sum
        // stays 10. `change` sees the skip with the carried part already added.
        if (!change(record)) {
            carried = record.skip;
            continue;
        }
        encode_record(encoder, record);
        if (encoder.chunk.size() >= RECORDING_CHUNK_TARGET) frame_chunk(encoder, out);
    }
    // Sends out the records gathered since the last full chunk, which would otherwise be lost.
    frame_chunk(encoder, out);
    return {out.begin(), out.end()};
}

std::string deflate_bomb(std::size_t inflated) {
    RecordingHeader header;
    header.game_version = std::string(GAME_VERSION);
    RecordingEncoder encoder;
    std::vector<uint8_t> out = encode_recording_start(header);
    // Filled directly instead of through encode_record: the chunk is framed like any other, but
    // its content is plain zeros.
    encoder.chunk.assign(inflated, 0);
    frame_chunk(encoder, out);
    return {out.begin(), out.end()};
}

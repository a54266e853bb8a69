#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>
#include <nlohmann/json.hpp>
#include <regex>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "autopilot.h"
#include "base/keys.h"
#include "base/options.h"
#include "base/version.h"
#include "maze/game_checksum.h"
#include "maze/game_state.h"
#include "platform/common/random_state.h"
#include "platform/common/random_tape.h"
#include "platform/common/screen_buffer.h"
#include "platform/headless/headless.h"
#include "platform/journal/journal.h"
#include "platform/journal/recording_format.h"
#include "score_fixtures.h"
#include "scores/name_entry.h"
#include "screen_reader.h"
#include "shell/main_menu.h"
#include "shell/play_back.h"
#include "shell/start_up.h"

namespace {

bool row_has(int row, const char* text) { return screen_row(row).find(text) != std::string::npos; }

// One whole run from the title: a walk to the exit on level 1, a pause, deaths by the clock
// standing still, a name typed if the score makes the table, and Esc on the title.
struct RunScript {
    Autopilot pilot;
    int titles = 0, attempts = 0, completes = 0, names = 0;
    bool paused = false;

    void operator()(HeadlessWait why) {
        const double now = headless_now();
        if (why == HeadlessWait::idle) {
            if (attempts == 2 && !paused) {
                paused = true;
                headless_hold(SC_P, now + 0.05, now + 0.2);
            }
            autopilot_on_idle(pilot);
            return;
        }
        if (why == HeadlessWait::any_key) {
            headless_press("x", now + 0.7);
            return;
        }
        if (row_has(27, "KELVARAN ")) {
            headless_press(titles++ == 0 ? "\r" : "\x1b", now + 0.4);
        } else if (row_has(40, "Enter your name:")) {
            ++names;
            headless_type("Rec\r", now + 0.3);
        } else if (row_has(1, "C O M P L E T E")) {
            ++completes;
            headless_press("\r", now + 0.5);
        } else if (row_has(1, "L E V E L") || row_has(1, "Y O U   D I E D")) {
            headless_press("\r", now + 0.5);
            autopilot_start(pilot);
            pilot.walking = game.level == 1 && completes == 0;
            ++attempts;
        } else {
            headless_press("\r", now + 0.5);
        }
    }
};

// One hash per frame shown: at every clock reading of a run, at every paced answer of its replay.
struct FrameLog {
    std::vector<uint64_t> hashes;
    uint64_t draws_seen = UINT64_MAX;

    void watch() {
        if (screen_draw_count() != draws_seen) {
            draws_seen = screen_draw_count();
            // Four lanes of xor and rotate: cheap enough for every frame of a whole run.
            uint64_t lanes[4] = {1, 2, 3, 4};
            const uint32_t* p = screen_pixels();
            for (int i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; i += 4)
                for (int k = 0; k < 4; ++k) lanes[k] = std::rotl(lanes[k], 7) ^ p[i + k];
            last = lanes[0] ^ std::rotl(lanes[1], 16) ^ std::rotl(lanes[2], 32) ^ std::rotl(lanes[3], 48);
        }
        hashes.push_back(last);
    }

    uint64_t last = 0;
};

// What a new process starts with: the name last typed is long-lived game state.
void fresh_process() { std::memset(last_name, 0, sizeof last_name); }

class RecordingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("KELVARAN_ATTEMPT_SECONDS", "20", 1);
        folder.emplace();
        recording = folder->root() / "run.krec";
    }
    void TearDown() override {
        headless_reset();
        options = GameOptions{};
        ::unsetenv("KELVARAN_ATTEMPT_SECONDS");
        folder.reset();
    }

    // Records a scripted run as main does with --record; returns the script.
    RunScript record_run(uint64_t seed, FrameLog* frames = nullptr) {
        headless_reset(seed);
        fresh_process();
        RunScript script;
        if (frames) headless_set_frame_watch([frames] { frames->watch(); });
        std::string error;
        EXPECT_TRUE(sys_record_run(recording.string(), GAME_VERSION, error)) << error;
        headless_set_driver([&script](HeadlessWait why) { script(why); });
        start_up();
        main_menu();
        journal_reset();
        return script;
    }

    // --replay or --verify of the file, as main runs it; the status.
    int play(const std::filesystem::path& file, bool verify, FrameLog* frames = nullptr) {
        ::testing::internal::CaptureStdout();
        const int status = play_uncaptured(file, verify, frames);
        summary = ::testing::internal::GetCapturedStdout();
        return status;
    }

    // For a death test's child, which ends inside the replay: a capture begun there would leave
    // its file in /tmp.
    int play_uncaptured(const std::filesystem::path& file, bool verify, FrameLog* frames = nullptr) {
        // Nothing of this process's own clock, keys or seed may reach the replay.
        headless_reset(777);
        fresh_process();
        if (frames) headless_set_frame_watch([frames] { frames->watch(); });
        options = GameOptions{};
        options.json = json_output;
        (verify ? options.verify_path : options.replay_path) = file.string();
        return play_back();
    }

    // The replay check as the server calls it, on bytes in memory.
    ReplayReport check(const std::filesystem::path& file) {
        headless_reset(777);
        fresh_process();
        options = GameOptions{};
        const std::vector<uint8_t> bytes = file_bytes(file);
        return verify_recording(file.filename().string(), bytes);
    }

    std::optional<ScoreFolder> folder;
    std::filesystem::path recording;
    std::string summary;
    bool json_output = false;
};

// The first seed whose scripted run completes level 1: the round trip must cover a level's end.
uint64_t seed_with_a_completed_level(const std::function<RunScript(uint64_t)>& run) {
    for (uint64_t seed = 1; seed <= 40; ++seed)
        if (run(seed).completes > 0) return seed;
    ADD_FAILURE() << "no seed up to 40 completes level 1";
    return 1;
}

TEST_F(RecordingTest, ARecordedRunVerifiesAndReplaysTheSameFramesWithoutWritingScores) {
    const uint64_t seed = seed_with_a_completed_level([&](uint64_t s) { return record_run(s); });
    FrameLog recorded;
    const RunScript script = record_run(seed, &recorded);
    const uint32_t recorded_score = game.score;
    const uint64_t run_seed = random_seed();
    const uint64_t recorded_state = game_checksum(0, 0);
    const std::vector<uint8_t> scores = file_bytes(folder->file());
    EXPECT_EQ(script.completes, 1);
    EXPECT_GE(script.attempts, 10);

    EXPECT_EQ(play(recording, true), 0);
    EXPECT_NE(summary.find("1 game, the last ended on level 2 with a score of " + std::to_string(recorded_score)),
              std::string::npos)
        << summary;
    const ReplayReport report = check(recording);
    EXPECT_EQ(report.outcome, ReplayOutcome::as_recorded) << report.message;
    EXPECT_EQ(report.games, 1u);
    EXPECT_EQ(report.last_level, 2u);
    EXPECT_EQ(report.last_score, recorded_score);
    EXPECT_GT(report.played_seconds, 10.0);
    EXPECT_TRUE(report.has_seed);
    EXPECT_EQ(report.seed, run_seed);
    // --verify --json says the same to a program.
    json_output = true;
    EXPECT_EQ(play(recording, true), 0);
    const nlohmann::json json = nlohmann::json::parse(summary);
    EXPECT_EQ(json["result"], "as_recorded");
    EXPECT_EQ(json["games"], 1);
    EXPECT_EQ(json["last_score"], recorded_score);
    EXPECT_EQ(json["file"], recording.string());
    EXPECT_EQ(json["seed"], std::to_string(run_seed));

    std::filesystem::remove_all(folder->dir());
    FrameLog replayed;
    EXPECT_EQ(play(recording, false, &replayed), 0);
    ASSERT_GT(recorded.hashes.size(), 1000u);
    EXPECT_EQ(replayed.hashes.size(), recorded.hashes.size());
    const auto differs =
        std::mismatch(replayed.hashes.begin(), replayed.hashes.end(), recorded.hashes.begin(), recorded.hashes.end());
    EXPECT_TRUE(differs.first == replayed.hashes.end())
        << "frame " << differs.first - replayed.hashes.begin() << " of " << recorded.hashes.size() << " differs";
    EXPECT_EQ(game_checksum(0, 0), recorded_state);
    // The name typed went into the table of the run; the replay made no folder, file or lock.
    EXPECT_EQ(script.names, 1);
    EXPECT_FALSE(scores.empty());
    EXPECT_FALSE(std::filesystem::exists(folder->dir()));
}

TEST_F(RecordingTest, TheLastGameIsKeptAndReplaysAgainstTheTableItWasPlayedAgainst) {
    const RunScript script = record_run(seed_with_a_completed_level([&](uint64_t s) { return record_run(s); }));
    const uint32_t score = game.score;
    const std::filesystem::path kept = folder->dir() / "last-game.krec";
    ASSERT_TRUE(std::filesystem::exists(kept));
    // The table changed after the game (the name went in), and another one is on disk: the replay
    // must start from the table the game was played against, or no name is asked for.
    EXPECT_EQ(script.names, 1);
    write_bytes(folder->file(), std::vector<uint8_t>(360, 0xFF));
    EXPECT_EQ(play(kept, true), 0);
    EXPECT_NE(summary.find("1 game, the last ended on level 2 with a score of " + std::to_string(score)),
              std::string::npos)
        << summary;
}

// A recording that holds together but tells of another game: the replay says where it first differs.
TEST_F(RecordingTest, AReplayThatDiffersSaysWhereAndFails) {
    record_run(2);
    const std::vector<uint8_t> bytes = file_bytes(recording);
    RecordingFile file;
    std::string error;
    ASSERT_TRUE(parse_recording(bytes.data(), bytes.size(), file, error)) << error;

    struct Case {
        const char* name;
        std::function<bool(JournalRecord&)> change;  // false drops the record
        const char* says;
    };
    int checkpoints = 0;
    bool dropped = false;
    const Case cases[] = {
        {"checksum",
         [&](JournalRecord& r) {
             if (r.kind == RecordKind::checkpoint && ++checkpoints == 5) r.number ^= 1;
             return true;
         },
         "differs in game 1, movement step 5 .*: game state checksum"},
        {"held key",
         [&](JournalRecord& r) {
             if (r.kind == RecordKind::held_flip && !dropped) return dropped = true, false;
             return true;
         },
         "differs .*held key"},
        {"final score",
         [](JournalRecord& r) {
             if (r.kind == RecordKind::mark && r.sub == MARK_GAME_ENDS) r.number += 5;
             return true;
         },
         "differs in game 1.*final score"},
    };
    for (const Case& c : cases) {
        RecordingEncoder encoder;
        std::vector<uint8_t> out = encode_recording_start(file.header);
        RecordingCursor cursor{&file};
        JournalRecord r;
        uint64_t carried = 0;
        while (next_record(cursor, r)) {
            r.skip += carried;
            carried = 0;
            if (!c.change(r)) {
                carried = r.skip;
                continue;
            }
            encode_record(encoder, r);
            if (encoder.chunk.size() >= RECORDING_CHUNK_TARGET) frame_chunk(encoder, out);
        }
        frame_chunk(encoder, out);
        const std::filesystem::path changed = folder->root() / (std::string(c.name) + ".krec");
        write_bytes(changed, out);
        const ReplayReport report = check(changed);
        EXPECT_EQ(report.outcome, ReplayOutcome::differs) << c.name;
        EXPECT_TRUE(std::regex_search(report.message, std::regex(c.says))) << c.name << ": " << report.message;
        EXPECT_EQ(play(changed, true), 1) << c.name;
    }
}

// A run that was killed leaves the chunks written so far: they replay up to there.
TEST_F(RecordingTest, ARecordingCutShortAtAChunkVerifiesUpToItsEnd) {
    record_run(2);
    std::vector<uint8_t> bytes = file_bytes(recording);
    RecordingFile whole;
    std::string error;
    ASSERT_TRUE(parse_recording(bytes.data(), bytes.size(), whole, error));
    // Chunks end where the next one's length begins: walk them, keep the first half.
    std::size_t at = sizeof RECORDING_MAGIC + 1, cut = 0;
    while (at < bytes.size()) {
        uint64_t length = 0;
        int shift = 0;
        while (bytes[at] & 0x80) length |= static_cast<uint64_t>(bytes[at++] & 0x7F) << (shift += 7, shift - 7);
        length |= static_cast<uint64_t>(bytes[at++]) << shift;
        at += length + 4;
        if (at < bytes.size() / 2) cut = at;
    }
    ASSERT_GT(cut, 0u);
    bytes.resize(cut);
    const std::filesystem::path killed = folder->root() / "killed.krec";
    write_bytes(killed, bytes);
    EXPECT_EQ(play(killed, true), 0);
    EXPECT_EQ(check(killed).outcome, ReplayOutcome::cut_short);
    bytes.resize(cut - 1);
    write_bytes(killed, bytes);
    EXPECT_EQ(play(killed, true), 1);
    const ReplayReport refused = check(killed);
    EXPECT_EQ(refused.outcome, ReplayOutcome::refused);
    EXPECT_NE(refused.message.find("killed.krec is refused: "), std::string::npos) << refused.message;
}

TEST_F(RecordingTest, RefusesWhatIsNotARecordingOfThisFormat) {
    record_run(2);
    const std::vector<uint8_t> good = file_bytes(recording);
    auto with = [&](std::function<void(std::vector<uint8_t>&)> change) {
        std::vector<uint8_t> b = good;
        change(b);
        return b;
    };
    struct Case {
        std::vector<uint8_t> bytes;
        const char* says;
    };
    const Case cases[] = {
        {{}, "not a Kelvaran recording"},
        {with([](auto& b) { b[0] = 'X'; }), "not a Kelvaran recording"},
        {with([](auto& b) { b[8] = 3; }), "made in recording format 3; this game reads formats 1 to 2"},
        {with([](auto& b) { b.resize(9); }), "truncated in its header"},
        {with([](auto& b) { b.resize(b.size() - 3); }), "truncated or damaged at byte"},
        {with([](auto& b) { b[b.size() / 2] ^= 0x10; }), "damaged at byte"},
        {with([](auto& b) {
             b.insert(b.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0x0F});
         }),
         "truncated or damaged at byte"},
    };
    for (const Case& c : cases) {
        RecordingFile file;
        std::string error;
        EXPECT_FALSE(parse_recording(c.bytes.data(), c.bytes.size(), file, error)) << c.says;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    // Records that decode but break the rules: a clock going back, too many answers left unstored.
    auto record = [](RecordKind kind, uint64_t skip, double time) {
        JournalRecord r;
        r.kind = kind;
        r.skip = skip;
        r.time = time;
        return r;
    };
    for (const std::vector<JournalRecord>& records :
         {std::vector<JournalRecord>{record(RecordKind::clock, 0, 5.0), record(RecordKind::clock, 0, 4.0)},
          std::vector<JournalRecord>{record(RecordKind::held_flip, RECORDING_MAX_PREDICTED + 1, 0)}}) {
        RecordingEncoder encoder;
        std::vector<uint8_t> bytes = encode_recording_start({RECORDING_KIND_RUN, "x"});
        for (const JournalRecord& r : records) encode_record(encoder, r);
        frame_chunk(encoder, bytes);
        RecordingFile file;
        std::string error;
        EXPECT_FALSE(parse_recording(bytes.data(), bytes.size(), file, error));
        EXPECT_NE(error.find("damaged"), std::string::npos) << error;
    }
    EXPECT_EQ(play(folder->root() / "missing.krec", true), 1);
}

}  // namespace

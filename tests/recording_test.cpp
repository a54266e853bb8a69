#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>
#include <regex>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
#include "platform/host/exit_signals.h"
#include "platform/journal/journal.h"
#include "platform/journal/recording_format.h"
#include "score_fixtures.h"
#include "screen_reader.h"
#include "shell/game_reset.h"
#include "shell/kept_files.h"
#include "shell/main_menu.h"
#include "shell/play_back.h"
#include "shell/recording_info.h"
#include "shell/recording_json.h"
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
// As a new process starts with the options given.
void fresh_process() { reset_game_state(options, remembered_options); }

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
        sys_set_asking_options(asking_options(options));
        EXPECT_TRUE(sys_record_run(recording.string(), GAME_VERSION, {}, error)) << error;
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

// Where each chunk begins, the header chunk first.
std::vector<std::size_t> chunk_starts(const std::vector<uint8_t>& bytes) {
    std::vector<std::size_t> starts;
    std::size_t at = sizeof RECORDING_MAGIC + 1;
    while (at < bytes.size()) {
        starts.push_back(at);
        uint64_t length = 0;
        int shift = 0;
        while (bytes[at] & 0x80) length |= static_cast<uint64_t>(bytes[at++] & 0x7F) << (shift += 7, shift - 7);
        length |= static_cast<uint64_t>(bytes[at++]) << shift;
        at += length + 4;
    }
    return starts;
}

// A run that was killed, or a last chunk a power cut left damaged, cut off or zero-filled: the
// whole chunks before it replay, and --verify says where it stops with its own status.
TEST_F(RecordingTest, ARecordingCutShortVerifiesUpToItsLastWholeChunk) {
    record_run(2);
    const std::vector<uint8_t> good = file_bytes(recording);
    const std::vector<std::size_t> starts = chunk_starts(good);
    ASSERT_GE(starts.size(), 4u);
    const std::size_t half = starts[starts.size() / 2], next = starts[starts.size() / 2 + 1];
    auto cut = [&](std::size_t size, std::vector<uint8_t> tail = {}) {
        std::vector<uint8_t> b(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    };
    std::vector<uint8_t> flipped = cut(next);
    flipped[next - 6] ^= 0x10;
    // A power cut zero-fills the file from wherever its last write stood: in a chunk's length, its
    // records or its checksum.
    auto zeroed_from = [&](std::size_t from) {
        std::vector<uint8_t> b = good;
        std::fill(b.begin() + static_cast<std::ptrdiff_t>(from), b.end(), 0);
        return b;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::size_t stops_at;
    };
    const Case cases[] = {
        {"killed between chunks", cut(half), half},
        {"killed within a chunk", cut(next - 1), half},
        {"zero-filled after a chunk", cut(half, std::vector<uint8_t>(4096, 0)), half},
        {"the last chunk's checksum wrong", flipped, half},
        {"zero-filled from a chunk's length", zeroed_from(half + 1), half},
        {"zero-filled from a chunk's records", zeroed_from((half + next) / 2), half},
        {"zero-filled from a chunk's checksum", zeroed_from(next - 2), half},
        {"zero-filled from the last chunk's records", zeroed_from(starts.back() + 2), starts.back()},
    };
    const std::filesystem::path killed = folder->root() / "killed.krec";
    for (const Case& c : cases) {
        write_bytes(killed, c.bytes);
        EXPECT_EQ(play(killed, true), PLAY_BACK_CUT_SHORT) << c.what;
        const ReplayReport report = check(killed);
        EXPECT_EQ(report.outcome, ReplayOutcome::cut_short) << c.what;
        EXPECT_NE(report.message.find("cut short at byte " + std::to_string(c.stops_at) + ","), std::string::npos)
            << c.what << ": " << report.message;
    }
    // Damage with whole chunks after it is no cut: the file was changed.
    std::vector<uint8_t> damaged = good;
    damaged[next - 6] ^= 0x10;
    write_bytes(killed, damaged);
    EXPECT_EQ(play(killed, true), 1);
    EXPECT_NE(check(killed).message.find("killed.krec is refused: damaged at byte " + std::to_string(half)),
              std::string::npos);
    // Zeros in a chunk with real bytes after them are no power cut either.
    std::vector<uint8_t> holed = good;
    std::fill(holed.begin() + static_cast<std::ptrdiff_t>(half + 2), holed.begin() + static_cast<std::ptrdiff_t>(next),
              0);
    write_bytes(killed, holed);
    EXPECT_EQ(play(killed, true), 1);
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
        {with([](auto& b) { b[8] = 4; }), "made in recording format 4; this game reads formats 1 to 3"},
        {with([](auto& b) { b.resize(9); }), "truncated in its header"},
        {with([](auto& b) { b[11] ^= 0x10; }), "damaged at byte 9 (checksum of its chunk)"},
    };
    for (const Case& c : cases) {
        RecordingFile file;
        std::string error;
        EXPECT_FALSE(parse_recording(c.bytes.data(), c.bytes.size(), file, error)) << c.says;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    // Records that decode but break the rules: a clock going back, too many answers left unstored
    // (all at once, or a few thousand records asking more than a game could), records after the end,
    // more records or answers than the file's size allows.
    auto record = [](RecordKind kind, uint64_t skip, double time, uint8_t sub = 0) {
        JournalRecord r;
        r.kind = kind;
        r.skip = skip;
        r.time = time;
        r.sub = sub;
        return r;
    };
    const std::vector<JournalRecord> greedy(1000, record(RecordKind::held_flip, 1u << 20, 0));
    struct Broken {
        std::vector<JournalRecord> records;
        const char* says;
    };
    const Broken broken[] = {
        {{record(RecordKind::clock, 0, 5.0), record(RecordKind::clock, 0, 4.0)}, "its clock goes back"},
        {{record(RecordKind::held_flip, RECORDING_MAX_PREDICTED + 1, 0)}, "damaged in record 1"},
        {greedy, "more answers unstored than a game could"},
        {{record(RecordKind::mark, 0, 0, MARK_END), record(RecordKind::clock, 0, 4.0)}, "records follow its end mark"},
        // Cheap to store, dear to replay: what deflate packs small must still fit the file's size.
        {std::vector<JournalRecord>(100000, record(RecordKind::clock, 0, 0)), "more than a file of its size holds"},
        {std::vector<JournalRecord>(30000, record(RecordKind::held_flip, 63, 0)), "asks more of a replay than"},
    };
    for (const Broken& b : broken) {
        RecordingEncoder encoder;
        RecordingHeader header;
        header.game_version = "x";
        std::vector<uint8_t> bytes = encode_recording_start(header);
        for (const JournalRecord& r : b.records) encode_record(encoder, r);
        frame_chunk(encoder, bytes);
        RecordingFile file;
        std::string error;
        EXPECT_FALSE(parse_recording(bytes.data(), bytes.size(), file, error)) << b.says;
        EXPECT_NE(error.find(b.says), std::string::npos) << error;
    }
    // Files that are no recording at all are refused without waiting or reading them whole.
    const std::filesystem::path fifo = folder->root() / "fifo.krec";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Hostile {
        std::filesystem::path path;
        const char* says;
    };
    for (const Hostile& h : {Hostile{fifo, "fifo.krec is refused: not a Kelvaran recording"},
                             Hostile{folder->root(), ": it is a directory"},
                             Hostile{"/dev/zero", "/dev/zero is refused: not a Kelvaran recording"}}) {
        std::string error;
        EXPECT_EQ(sys_replay_open(h.path.string(), true, 1, error), ReplayKind::refused);
        EXPECT_NE(error.find(h.says), std::string::npos) << error;
        journal_reset();
    }
    EXPECT_EQ(play(folder->root() / "missing.krec", true), 1);
}

}  // namespace

namespace {

// Each frame a watched replay shows, with how far into the recording it is.
struct PositionLog {
    FrameLog frames;
    std::vector<double> positions;

    void watch() {
        frames.watch();
        positions.push_back(sys_replay_position());
    }
};

// Steering on the virtual clock: a pause, a faster speed, 10 s back (the run again from its start,
// out of sight) and 10 s ahead land on the frames a straight replay shows at that point, and the
// replay goes on exactly as the straight one does.
TEST_F(RecordingTest, ASteeredReplayLandsOnTheFramesOfAStraightOne) {
    record_run(2);
    PositionLog straight;
    headless_reset(777);
    fresh_process();
    headless_set_frame_watch([&straight] { straight.watch(); });
    options = GameOptions{};
    options.replay_path = recording.string();
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(play_back(), 0);
    ::testing::internal::GetCapturedStdout();
    ASSERT_GT(straight.positions.back(), 30.0);

    PositionLog steered;
    headless_reset(777);
    fresh_process();
    headless_set_frame_watch([&steered] { steered.watch(); });
    const double t = headless_now();
    headless_press(" ", t + 3);
    headless_press(" ", t + 5);
    headless_press("+", t + 6);
    headless_press("\xFF\x4B", t + 10);  // Left, at about 12 s in: back to 2 s
    headless_press("\xFF\x4D", t + 12);  // Right, at about 6 s in: ahead to 16 s
    options = GameOptions{};
    options.replay_path = recording.string();
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(play_back(), 0);
    ::testing::internal::GetCapturedStdout();
    EXPECT_NE(headless_replay_status().find("x2"), std::string::npos) << headless_replay_status();
    EXPECT_NE(headless_replay_status().find("game 1, level "), std::string::npos) << headless_replay_status();

    // The seek back shows nothing until it arrives; the seek ahead is the last jump forward.
    std::size_t back = 0, ahead = 0;
    for (std::size_t i = 1; i < steered.positions.size(); ++i) {
        if (steered.positions[i] < steered.positions[i - 1]) back = i;
        if (steered.positions[i] > steered.positions[i - 1] + 5) ahead = i;
    }
    ASSERT_GT(back, 0u);
    ASSERT_GT(ahead, back);
    EXPECT_NEAR(steered.positions[back], steered.positions[back - 1] - 10, 0.2);
    EXPECT_NEAR(steered.positions[ahead], steered.positions[ahead - 1] + 10, 0.2);
    for (std::size_t landing : {back, ahead}) {
        const auto at = std::find(straight.positions.begin(), straight.positions.end(), steered.positions[landing]);
        ASSERT_NE(at, straight.positions.end());
        const auto j = static_cast<std::size_t>(at - straight.positions.begin());
        EXPECT_EQ(steered.frames.hashes[landing], straight.frames.hashes[j]) << steered.positions[landing];
    }
    const std::size_t j = static_cast<std::size_t>(
        std::find(straight.positions.begin(), straight.positions.end(), steered.positions[ahead]) -
        straight.positions.begin());
    const std::vector<uint64_t> rest(steered.frames.hashes.begin() + static_cast<std::ptrdiff_t>(ahead),
                                     steered.frames.hashes.end());
    const std::vector<uint64_t> straight_rest(straight.frames.hashes.begin() + static_cast<std::ptrdiff_t>(j),
                                              straight.frames.hashes.end());
    EXPECT_EQ(rest, straight_rest);
}

// The status line fits the picture's text row at every speed and paused, its Esc hint kept.
TEST_F(RecordingTest, TheStatusLineIsNeverCut) {
    record_run(2);
    headless_reset(777);
    fresh_process();
    std::vector<std::string> lines;
    headless_set_frame_watch([&lines] { lines.push_back(headless_replay_status()); });
    const double t = headless_now();
    for (int i = 0; i < 4; ++i) headless_press("+", t + 4 + 0.1 * i);
    headless_press(" ", t + 5);
    headless_press("\x1b", t + 6);
    options = GameOptions{};
    options.replay_path = recording.string();
    ::testing::internal::CaptureStdout();
    play_back();
    ::testing::internal::GetCapturedStdout();
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) {
        EXPECT_LE(line.size(), static_cast<std::size_t>(TEXT_COLUMNS)) << line;
        if (!line.empty()) {
            EXPECT_NE(line.find("Esc stop"), std::string::npos) << line;
        }
    }
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("x16") != std::string::npos && line.find("PAUSED") != std::string::npos;
    }));
}

// docs/recording.md lists every record the reader takes, under the name the replay gives it and
// with the format that brought it: the Records table by kind, the Marks table by sub.
TEST(RecordingFormat, TheDocumentedRecordsAreTheOnesRead) {
    std::ifstream in(std::filesystem::path(KELVARAN_SOURCE_DIR) / "docs" / "recording.md");
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("| ", 0) == 0 && line.size() > 2 && std::isdigit(static_cast<unsigned char>(line[2])))
            rows.push_back(line);
    auto row = [&](const std::string& start, bool marks) -> std::string {
        // The Marks table comes after the Records table: its rows are "| SUB | ...".
        bool past_kinds = false;
        for (const std::string& r : rows) {
            if (r.rfind("| 6 mark", 0) == 0) past_kinds = true;
            if (past_kinds == marks && r.rfind(start, 0) == 0) return r;
        }
        return "";
    };
    for (const RecordShape& shape : record_shapes()) {
        const bool mark = shape.kind == RecordKind::mark;
        const std::string start =
            mark ? "| " + std::to_string(shape.sub) + " |" : "| " + std::to_string(static_cast<int>(shape.kind)) + " ";
        const std::string line = row(start, mark);
        ASSERT_FALSE(line.empty()) << shape.name;
        EXPECT_NE(line.find(shape.name), std::string::npos) << line;
        if (shape.since_format > 1) {
            EXPECT_NE(line.find("format " + std::to_string(shape.since_format)), std::string::npos) << line;
        }
    }
}

// The child's exit status, or -1 when a signal killed it.
int status_of_child(const std::function<void()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(20);
        body();
        std::exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// --record harms no file before the game is up, never takes a file the game keeps, says when a
// write fails and ends with status 1, and a signal to end still writes every record and the end.
TEST_F(RecordingTest, TheRunsRecordingIsKeptSafeAndComplete) {
    const std::vector<uint8_t> precious = {'k', 'e', 'e', 'p'};
    auto good_recording = [] { return encode_recording_start(RecordingHeader{}); };
    write_bytes(recording, good_recording());
    std::string error;
    ASSERT_TRUE(sys_record_run(recording.string(), GAME_VERSION, {}, error)) << error;
    journal_reset();  // the screen never opened
    EXPECT_EQ(file_bytes(recording), good_recording());
    const std::filesystem::path fresh = folder->root() / "never-started.krec";
    ASSERT_TRUE(sys_record_run(fresh.string(), GAME_VERSION, {}, error)) << error;
    journal_reset();
    EXPECT_FALSE(std::filesystem::exists(fresh));

    // Every file the game keeps, by its own name and by another (a hard link), and the last
    // game's before it exists: refused with what it is, and left byte for byte as it was.
    ::setenv("XDG_CONFIG_HOME", (folder->root() / "config").c_str(), 1);
    std::filesystem::create_directories(folder->root() / "config" / "kelvaran");
    std::filesystem::create_directories(folder->dir() / "daily-runs");
    const std::vector<uint8_t> table = table_bytes(table_with_scores({900, 800}));
    struct Kept {
        std::filesystem::path path;
        std::vector<uint8_t> bytes;
        const char* says;
    };
    const Kept kept[] = {
        {folder->file(), table, "it is the high-score file"},
        {folder->dir() / "Scores.dat.lock", {}, "it is the high-score file's lock"},
        {folder->root() / "config" / "kelvaran" / "options", precious, "it is the options file"},
        {folder->root() / "config" / "kelvaran" / "daily.json", precious, "daily board's server and name"},
        {folder->dir() / "daily-runs" / "ticket-1.krec", good_recording(), "a daily run kept for the server"},
        {folder->dir() / "last-game.krec", good_recording(), "where every run keeps its last game"},
    };
    for (const Kept& k : kept) {
        for (bool by_link : {false, true}) {
            write_bytes(k.path, k.bytes);
            const std::filesystem::path link = folder->root() / "link.krec";
            std::filesystem::remove(link);
            if (by_link) std::filesystem::create_hard_link(k.path, link);
            EXPECT_FALSE(
                sys_record_run((by_link ? link : k.path).string(), GAME_VERSION, files_the_game_keeps(), error))
                << k.path;
            EXPECT_NE(error.find(k.says), std::string::npos) << error;
            EXPECT_EQ(file_bytes(k.path), k.bytes) << k.path;
        }
    }
    std::filesystem::remove(folder->root() / "link.krec");
    const std::filesystem::path last_game = folder->dir() / "last-game.krec";
    std::filesystem::remove(last_game);
    EXPECT_FALSE(sys_record_run(last_game.string(), GAME_VERSION, files_the_game_keeps(), error));
    EXPECT_FALSE(std::filesystem::exists(last_game));
    // Any other file that holds something and is not a recording is no recording's to replace;
    // an empty one, or an earlier recording, is.
    const std::filesystem::path notes = folder->root() / "notes.txt";
    write_bytes(notes, precious);
    EXPECT_FALSE(sys_record_run(notes.string(), GAME_VERSION, files_the_game_keeps(), error));
    EXPECT_NE(error.find("it is there already and is not a recording"), std::string::npos) << error;
    EXPECT_EQ(file_bytes(notes), precious);
    for (const std::vector<uint8_t>& before : {std::vector<uint8_t>{}, good_recording()}) {
        write_bytes(notes, before);
        EXPECT_TRUE(sys_record_run(notes.string(), GAME_VERSION, files_the_game_keeps(), error)) << error;
        journal_reset();
    }
    ::unsetenv("XDG_CONFIG_HOME");

    EXPECT_EQ(status_of_child([&] {
                  headless_reset(2);
                  std::string why;
                  if (!sys_record_run("/dev/full", GAME_VERSION, {}, why)) std::_Exit(4);
                  ::testing::internal::CaptureStderr();
                  start_up();
                  const std::string said = ::testing::internal::GetCapturedStderr();
                  if (said.find("cannot write the recording /dev/full: No space left on device") == std::string::npos)
                      std::_Exit(5);
              }),
              1);

    // SIGTERM mid-game: the recording ends where the game did, with its end mark.
    double signalled_at = 0;
    int stamp[2];
    ASSERT_EQ(::pipe(stamp), 0);
    EXPECT_EQ(status_of_child([&] {
                  headless_reset(2);
                  fresh_process();
                  std::string why;
                  if (!sys_record_run(recording.string(), GAME_VERSION, {}, why)) std::_Exit(4);
                  exit_signals_install();
                  RunScript script;
                  headless_set_driver([&](HeadlessWait why_blocked) {
                      if (script.attempts > 0 && headless_now() > HEADLESS_START_TIME + 8) {
                          const double now = headless_now();
                          if (::write(stamp[1], &now, sizeof now) != sizeof now) std::_Exit(6);
                          ::raise(SIGTERM);
                      }
                      script(why_blocked);
                  });
                  start_up();
                  main_menu();
                  std::_Exit(7);
              }),
              0);
    ::close(stamp[1]);
    ASSERT_EQ(::read(stamp[0], &signalled_at, sizeof signalled_at), static_cast<ssize_t>(sizeof signalled_at));
    ::close(stamp[0]);
    RecordingInfo info;
    ASSERT_TRUE(sys_recording_info(recording.string(), info, error)) << error;
    EXPECT_TRUE(info.has_end);
    EXPECT_NEAR(HEADLESS_START_TIME + info.played_seconds, signalled_at, 0.2);
    EXPECT_EQ(check(recording).outcome, ReplayOutcome::stopped);
    EXPECT_EQ(play(recording, true), 0);
}

// An option that changes what the game asks (--wasd) goes with the recording, the whole run's and
// the last game's: its replay plays with it whatever the viewer gives, and --info names it and
// the build that recorded it.
TEST_F(RecordingTest, TheOptionsTheGameAskedWithReplayWithIt) {
    sys_set_build_version("9.8~dev7.gabc1234");
    for (bool recorded_wasd : {true, false}) {
        options = GameOptions{};
        options.wasd = recorded_wasd;
        record_run(2);
        const std::filesystem::path last_game = folder->dir() / "last-game.krec";
        for (const std::filesystem::path& file : {recording, last_game}) {
            headless_reset(777);
            fresh_process();
            options = GameOptions{};
            options.wasd = !recorded_wasd;
            options.verify_path = file.string();
            ::testing::internal::CaptureStdout();
            ::testing::internal::CaptureStderr();
            const int status = play_back();
            const std::string said = ::testing::internal::GetCapturedStderr();
            ::testing::internal::GetCapturedStdout();
            EXPECT_EQ(status, 0) << file << " recorded with wasd " << recorded_wasd << ": " << said;
            RecordingInfo info;
            std::string error;
            ASSERT_TRUE(sys_recording_info(file.string(), info, error)) << error;
            EXPECT_TRUE(info.has_asking_options);
            EXPECT_EQ(info.asking_options, recorded_wasd ? SYS_ASK_WASD : 0u);
            EXPECT_EQ(info.format_version, RECORDING_FORMAT_VERSION);
            EXPECT_TRUE(std::regex_match(info.made, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)"))) << info.made;
            EXPECT_EQ(info.game_version, "9.8~dev7.gabc1234");
        }
    }
    sys_set_build_version("");
}

// --info says what the header and the checks say, as --verify would find it, without replaying;
// both print one JSON shape, --verify adding its result, and a refused file keeps that shape.
TEST_F(RecordingTest, InfoAgreesWithVerify) {
    record_run(2);
    auto info_json = [&](const std::filesystem::path& file, int status) {
        options = GameOptions{};
        options.info_path = file.string();
        options.json = true;
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(print_recording_info(), status) << file;
        const std::string said = ::testing::internal::GetCapturedStderr();
        if (status != 0) {
            EXPECT_NE(said.find("cannot read"), std::string::npos) << said;
        }
        return nlohmann::json::parse(::testing::internal::GetCapturedStdout());
    };
    json_output = true;
    auto verify_json = [&](const std::filesystem::path& file, int status) {
        EXPECT_EQ(play(file, true), status) << file;
        return nlohmann::json::parse(summary);
    };
    const nlohmann::json info = info_json(recording, 0), verified = verify_json(recording, 0);
    EXPECT_EQ(info["kind"], "run");
    EXPECT_EQ(info["schema"], RECORDING_JSON_SCHEMA);
    EXPECT_EQ(verified["result"], "as_recorded");
    EXPECT_EQ(info["complete"], true);
    EXPECT_EQ(info["options"], nlohmann::json::array());
    for (const auto& [key, value] : verified.items()) {
        if (key == "result" || key == "wall_seconds") continue;
        ASSERT_TRUE(info.contains(key)) << key;
        if (key == "played_seconds")
            EXPECT_NEAR(info[key].get<double>(), value.get<double>(), 1e-9);
        else
            EXPECT_EQ(info[key], value) << key;
    }
    EXPECT_EQ(verified.size(), info.size() + 2);
    const std::filesystem::path missing = folder->root() / "missing.krec";
    const nlohmann::json refused_info = info_json(missing, 1), refused_verify = verify_json(missing, 1);
    for (const nlohmann::json* refused : {&refused_info, &refused_verify}) {
        EXPECT_EQ((*refused)["result"], "refused");
        EXPECT_TRUE((*refused)["kind"].is_null());
        EXPECT_NE((*refused)["message"].get<std::string>().find("cannot read"), std::string::npos);
    }
    EXPECT_EQ(refused_verify.size(), verified.size());
    EXPECT_EQ(refused_info.size(), info.size() + 1);
    options.info_path = missing.string();
    options.json = false;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(print_recording_info(), 1);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("cannot read"), std::string::npos);
}

// The line a program reads, as every earlier release wrote it: keys in byte order, a file name that
// is not UTF-8 with U+FFFD, control characters as \u00xx, the seeds as strings.
TEST(RecordingJson, TheLineKeepsItsKeyOrderAndEscapes) {
    const RecordingFacts facts{.name = "runs/\x1btab\there\xFF.krec",
                               .whole_run = false,
                               .format_version = 3,
                               .game_version = "1.2.0",
                               .made = "2027-01-02T12:00:00Z",
                               .has_asking_options = true,
                               .asking_options = SYS_ASK_WASD,
                               .has_seed = true,
                               .seed = UINT64_MAX,
                               .games_begun = 2,
                               .games = 1,
                               .last_score = 12345,
                               .last_level = 4,
                               .played_seconds = 61.25,
                               .bytes = 4096,
                               .cut_at = 1000};
    JsonFields line = recording_json(facts, true, "cut \"short\"");
    line["result"] = json_quote("cut_short");
    ::testing::internal::CaptureStdout();
    print_json_line(line);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "{\"bytes\":4096,\"complete\":false,\"cut_at\":1000,\"day_seed\":null,\"file\":\"runs/\\u001btab\\there"
              "\xEF\xBF\xBD.krec\",\"format_version\":3,\"game_version\":\"1.2.0\",\"games\":1,\"games_begun\":2,"
              "\"kind\":\"game\",\"last_level\":4,\"last_score\":12345,\"made\":\"2027-01-02T12:00:00Z\","
              "\"message\":\"cut \\\"short\\\"\",\"options\":[\"wasd\"],\"played_seconds\":61.25,\"result\":"
              "\"cut_short\",\"schema\":1,\"seed\":\"18446744073709551615\"}\n");
}

}  // namespace

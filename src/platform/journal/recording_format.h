#pragma once
// The recording file (docs/recording.md): a magic and a format version, then chunks of records,
// each chunk with its length and a CRC-32. Writing appends records to a buffer; reading checks a
// whole file first and then hands out its records one by one.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char RECORDING_MAGIC[8] = {'K', 'E', 'L', 'V', 'R', 'E', 'C', '\x1A'};
// Format 2 adds the daily mark and the server's answers; format 3 adds to the header when the
// recording was made and the options the game asked with. Older files are read as they are (and
// replay with the viewer's options, as they always did).
inline constexpr uint64_t RECORDING_FORMAT_VERSION = 3;
inline constexpr uint64_t RECORDING_OLDEST_VERSION = 1;
inline constexpr uint64_t RECORDING_FIRST_WITH_OPTIONS = 3;
inline constexpr uint8_t RECORDING_KIND_RUN = 1;
inline constexpr uint8_t RECORDING_KIND_GAME = 2;

// Limits a reader enforces, so no file can make it allocate or loop without bound.
inline constexpr std::size_t RECORDING_MAX_FILE = 32u << 20;
inline constexpr std::size_t RECORDING_MAX_CHUNK = 1u << 16;          // as stored
inline constexpr std::size_t RECORDING_MAX_CHUNK_RECORDS = 1u << 18;  // a chunk's records, inflated
inline constexpr std::size_t RECORDING_MAX_RECORDS = 128u << 20;      // all records, inflated
inline constexpr std::size_t RECORDING_MAX_TEXT = 4096;
inline constexpr std::size_t RECORDING_MAX_KEY = 16;
// Answers not stored, over the whole file: some 36 hours of play, the most a 32 MiB file holds,
// leave a few million; each is a turn of the game's loop that a replay must run.
inline constexpr uint64_t RECORDING_MAX_PREDICTED = 1ull << 26;
inline constexpr uint64_t RECORDING_MAX_DRAWS = 1ull << 28;  // random draws a replay may have to skip
// What a real game can leave unstored: a few held keys a pass between two clock readings, and empty
// key reads at most every few milliseconds of a key wait. A file asking for more is hand-made.
inline constexpr uint64_t RECORDING_PREDICTED_PER_RECORD = 64;
inline constexpr uint64_t RECORDING_PREDICTED_PER_SECOND = 100;
inline constexpr uint64_t RECORDING_PREDICTED_FREE = 1u << 16;
// What a replay may cost grows with the file's size, as a real game's does: real play stores one
// to three answers a byte (records and predicted ones, each a turn of the game's loop) and
// inflates to one to four bytes of records a byte. A file asking many times that is hand-made.
inline constexpr std::size_t RECORDING_FREE_RECORDS = 1u << 16;
inline constexpr std::size_t RECORDING_RECORDS_PER_BYTE = 16;
inline constexpr uint64_t RECORDING_FREE_ANSWERS = 1u << 16;
inline constexpr uint64_t RECORDING_ANSWERS_PER_BYTE = 16;
std::size_t recording_records_limit(std::size_t file_size);
uint64_t recording_answers_limit(std::size_t file_size);

// What a record answers. The answers a replay can predict (a held key unchanged since it was last
// asked, an empty key read, the end of a wait for any key) are not stored: each record counts
// the predicted answers before it in `skip`.
enum class RecordKind : uint8_t {
    clock = 0,
    held_flip = 1,  // a held key answered the opposite of its last answer
    key = 2,
    checkpoint = 3,
    text = 4,
    file = 5,
    mark = 6,
};

inline constexpr uint8_t TEXT_DATE = 0;
inline constexpr uint8_t TEXT_SERVER_ANSWER = 1;  // since format 2
inline constexpr uint8_t FILE_LENGTH = 0;
inline constexpr uint8_t FILE_READ = 1;
inline constexpr uint8_t MARK_SEED = 0;
inline constexpr uint8_t MARK_GAME_BEGINS = 1;
inline constexpr uint8_t MARK_GAME_ENDS = 2;
inline constexpr uint8_t MARK_END = 3;
inline constexpr uint8_t MARK_DAILY = 4;  // since format 2

// How each record is laid out after its tag (and its sub byte, for the kinds that have subs):
// one table that the writer, the reader, the replay's messages and docs/recording.md go by.
enum class RecordField : uint8_t {
    end,
    time,        // zigzag varint: this time's bit pattern minus the previous clock or key time's
    key,         // text, 1 to RECORDING_MAX_KEY bytes
    text,        // text, at most RECORDING_MAX_TEXT bytes
    checksum,    // four bytes little-endian, into number
    checksum3,   // the same into number3
    draws_step,  // zigzag varint: draws since the previous checkpoint, seed or game start, into number2
    number,      // varint, at most number_max
    number2,     // varint, at most number2_max
    draws_at,    // varint, at most RECORDING_MAX_DRAWS, into number2: the draws that follow on from here
    length,      // zigzag varint, not negative, into number
    flag,        // a byte 0 or 1, into number
};

constexpr int RECORD_NO_SUB = -1;

struct RecordShape {
    RecordKind kind;
    int sub;                // RECORD_NO_SUB: the kind has no sub byte
    uint64_t since_format;  // the first format version that has it
    const char* name;       // what it answers, as the replay's messages name it
    RecordField fields[4];
    uint64_t number_max = UINT64_MAX;
    uint64_t number2_max = UINT64_MAX;
    bool starts_draws = false;  // the seed: draws count from 0 again
};

// Every kind of record, in the order docs/recording.md lists them.
std::span<const RecordShape> record_shapes();

struct JournalRecord {
    uint64_t skip = 0;
    RecordKind kind = RecordKind::clock;
    uint8_t sub = 0;
    double time = 0;       // clock: the answer; key: when it was read
    uint64_t number = 0;   // checkpoint: checksum; file length; seed; score; server answer: status
    uint64_t number2 = 0;  // checkpoint: draws since the seed; begins: draws; ends: level; server answer: retry
    uint64_t number3 = 0;  // ends: checksum of what the game leaves behind
    std::string text;      // key; date; file bytes; begins: the game's lasting state; server answer: body
};

// Bits of RecordingHeader::asking_options, the same as the platform's SYS_ASK_ bits.
inline constexpr uint64_t RECORDING_KNOWN_OPTIONS = 1;

struct RecordingHeader {
    uint8_t kind = RECORDING_KIND_RUN;
    std::string game_version;
    uint64_t format_version = RECORDING_FORMAT_VERSION;  // as read; a writer always writes the newest
    std::string made;                                    // UTC, "2026-12-22T11:51:28Z"; "" when not known
    bool has_asking_options = true;                      // false before format 3, which did not keep them
    uint64_t asking_options = 0;
};

struct DeflateStream;

// Builds the bytes of a recording; records carry state (the clock and draws they follow on), and
// the chunks one deflate stream.
struct RecordingEncoder {
    std::vector<uint8_t> chunk;  // records not yet framed
    uint64_t last_clock_bits = 0;
    uint64_t last_draws = 0;
    std::shared_ptr<DeflateStream> deflater;
};

// The magic, the format version and the header chunk.
std::vector<uint8_t> encode_recording_start(const RecordingHeader& header);
void encode_record(RecordingEncoder& encoder, const JournalRecord& record);
// What a record answers, as a replay's messages name it ("a clock reading", "the end of a game").
const char* record_name(RecordKind kind, uint8_t sub);
// Chunks are framed once their records reach this size, or sooner.
inline constexpr std::size_t RECORDING_CHUNK_TARGET = 16 * 1024;

// Compresses the pending records into one chunk appended to out; nothing when there are none.
void frame_chunk(RecordingEncoder& encoder, std::vector<uint8_t>& out);

// A recording read and checked whole: every chunk's CRC, every record's syntax and limits.
struct RecordingFile {
    RecordingHeader header;
    std::vector<uint8_t> records;  // the chunks' payloads, joined
    std::size_t records_count = 0;
    std::size_t size = 0;    // of the file
    std::size_t cut_at = 0;  // where a damaged or truncated last chunk begins; 0 when every chunk is whole
    bool has_end = false;    // the end mark is there: the run ended as it should
    uint64_t answers = 0;    // records and predicted answers: the turns of the game's loop a replay runs
};

// What a checked file says without replaying it, for --info.
struct RecordingSummary {
    bool has_seed = false;  // the run's seed, or the one game's
    uint64_t seed = 0;
    bool daily = false;  // a game played the day's mazes, on this day seed (the first such game)
    uint64_t day_seed = 0;
    uint64_t games_begun = 0, games = 0;  // games: those that ended
    uint32_t last_score = 0;
    uint64_t last_level = 0;
    double played_seconds = 0;  // first clock or key time to the last
};
RecordingSummary summarize_recording(const RecordingFile& file);

// Reads the records in order from a checked file.
struct RecordingCursor {
    const RecordingFile* file = nullptr;
    std::size_t at = 0;
    uint64_t last_clock_bits = 0;
    uint64_t last_draws = 0;
};

// False with a one-line reason (no trailing newline) for anything but a well-formed recording.
bool parse_recording(const uint8_t* data, std::size_t size, RecordingFile& out, std::string& error);
// The next record; false at the end.
bool next_record(RecordingCursor& cursor, JournalRecord& out);

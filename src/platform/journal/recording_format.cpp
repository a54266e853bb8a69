/*
 * Turns journal records into the bytes of a recording and back. Writing starts with
 * encode_recording_start, then encode_record fills the encoder's open chunk and frame_chunk
 * compresses and frames it. Reading starts with parse_recording, which checks the frames, inflates
 * them into one buffer and decodes every record once; next_record then walks that buffer again.
 * Both directions follow one table of record shapes. Times and draw counts are stored as
 * differences, so encoder and cursor carry matching running values, and records must be decoded in
 * order from the first.
 */
#include "platform/journal/recording_format.h"

#include "platform/journal/deflate_codec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

namespace {

// The writer cuts its texts to these lengths and the reader refuses longer ones, so lowering a
// limit can make existing recordings unreadable.
constexpr std::size_t MAX_VERSION_TEXT = 64;
constexpr std::size_t MAX_MADE_TEXT = 32;
constexpr unsigned SKIP_IN_TAG = 31;  // a tag's low five bits; 31 says a varint with the rest follows

// std::bit_cast, which the page's older C++ library lacks.
template <class To, class From>
To same_bits(const From& from) {
    static_assert(sizeof(To) == sizeof(From));
    To to;
    // Copying the bytes is the defined way to reinterpret them; reading through a cast pointer
    // would break the aliasing rules.
    std::memcpy(&to, &from, sizeof to);
    return to;
}

// Seven bits a byte, lowest first, with the top bit set on every byte but the last: 300 becomes AC
// 02. Zero still takes one byte, and a full 64-bit value takes ten.
void put_varint(std::vector<uint8_t>& out, uint64_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<uint8_t>(value));
}

// Folds the sign into the lowest bit, so that small differences either way stay short as varints:
// 0, -1, 1, -2 become 0, 1, 2, 3. The left shift is done unsigned because a signed one could
// overflow.
uint64_t zigzag(int64_t value) { return (static_cast<uint64_t>(value) << 1) ^ static_cast<uint64_t>(value >> 63); }

// Undoes zigzag: 3 gives 1 with all its bits flipped, which is -2.
int64_t unzigzag(uint64_t value) { return static_cast<int64_t>(value >> 1) ^ -static_cast<int64_t>(value & 1); }

void put_text(std::vector<uint8_t>& out, std::string_view text) {
    put_varint(out, text.size());
    out.insert(out.end(), text.begin(), text.end());
}

// Differences of the bit patterns: exact for any double, and a few bytes for nearby times.
void put_time(std::vector<uint8_t>& out, uint64_t& last_bits, double time) {
    const uint64_t bits = same_bits<uint64_t>(time);
    // The subtraction is unsigned and may wrap; take_time adds with the same wrap, so a step
    // backwards or of any size comes back exactly. Neighbouring doubles differ by 1 here, which
    // zigzag makes 2: a single byte.
    put_varint(out, zigzag(static_cast<int64_t>(bits - last_bits)));
    last_bits = bits;
}

// A frame is the payload's length, the payload, then its CRC, low byte first; 200 bytes of payload
// take 2 + 200 + 4. The CRC does not cover the length, so the reader has to check that against the
// bytes left.
void frame_payload(const uint8_t* payload, std::size_t size, std::vector<uint8_t>& out) {
    put_varint(out, size);
    out.insert(out.end(), payload, payload + size);
    const uint32_t crc = crc32_of(payload, size);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(crc >> (8 * i)));
}

// Reads from a span; every read fails once the span runs out, and the first failure sticks.
struct Input {
    const uint8_t* at;
    const uint8_t* end;
    bool ok = true;

    // True also when a failed read used up the last bytes, so a caller that needs a whole value
    // must test ok as well.
    bool done() const { return at == end; }

    uint8_t byte() {
        if (!ok || at == end) return fail();
        return *at++;
    }

    uint64_t varint() {
        uint64_t value = 0;
        // Shifts 0 to 63 allow ten bytes: nine carry 63 bits and the tenth the one that remains.
        for (int shift = 0; shift < 64; shift += 7) {
            const uint8_t b = byte();
            if (!ok) return 0;
            // The tenth byte may carry only the top bit.
            if (shift == 63 && b > 1) return fail();
            value |= static_cast<uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) return value;
        }
        return fail();
    }

    std::string text(std::size_t limit) {
        const uint64_t size = varint();
        // The length is compared with the bytes left before the string is made, so a damaged
        // length neither reads past the end nor asks for a huge allocation.
        if (!ok || size > limit || size > static_cast<uint64_t>(end - at)) return fail(), std::string();
        std::string out(reinterpret_cast<const char*>(at), size);
        at += size;
        return out;
    }

    // Returns zero so that a reader can fail and return in one statement; the zero means nothing
    // until ok has been tested.
    uint8_t fail() {
        ok = false;
        return 0;
    }
};

bool all_zero(const uint8_t* from, const uint8_t* to) {
    return std::all_of(from, to, [](uint8_t b) { return b == 0; });
}

double take_time(Input& in, uint64_t& last_bits) {
    // A failed read adds zero and so repeats the previous time; decode_record then drops the
    // record on in.ok.
    last_bits += static_cast<uint64_t>(unzigzag(in.varint()));
    return same_bits<double>(last_bits);
}

// The encoder and the decoder both walk a row's fields in order, so reordering them changes the
// file format. The third value is the first format version that may hold the record. Rows that
// give no maximum for their numbers take the defaults of RecordShape.
constexpr RecordShape RECORD_SHAPES[] = {
    {RecordKind::clock, RECORD_NO_SUB, 1, "a clock reading", {RecordField::time}},
    {RecordKind::held_flip, RECORD_NO_SUB, 1, "a held key", {}},
    {RecordKind::key, RECORD_NO_SUB, 1, "a key", {RecordField::key, RecordField::time}},
    {RecordKind::checkpoint, RECORD_NO_SUB, 1, "a movement step", {RecordField::checksum, RecordField::draws_step}},
    {RecordKind::text, TEXT_DATE, 1, "the date", {RecordField::text}},
    {RecordKind::text,
     TEXT_SERVER_ANSWER,
     2,
     "a server's answer",
     {RecordField::number, RecordField::number2, RecordField::text},
     999},
    {RecordKind::file, FILE_LENGTH, 1, "a file's length", {RecordField::length}},
    {RecordKind::file, FILE_READ, 1, "a file's bytes", {RecordField::flag, RecordField::text}},
    {RecordKind::mark, MARK_SEED, 1, "the random seed", {RecordField::number}, UINT64_MAX, UINT64_MAX, true},
    {RecordKind::mark,
     MARK_GAME_BEGINS,
     1,
     "the start of a game",
     {RecordField::number, RecordField::draws_at, RecordField::text}},
    {RecordKind::mark,
     MARK_GAME_ENDS,
     1,
     "the end of a game",
     {RecordField::number, RecordField::number2, RecordField::checksum3},
     UINT32_MAX,
     UINT16_MAX},
    {RecordKind::mark, MARK_END, 1, "the end of the run", {}},
    {RecordKind::mark, MARK_DAILY, 2, "a daily game", {RecordField::number}},
};

// The first row of a kind decides, so the rows of one kind must either all have a sub or all lack
// it. A kind without a row gives false here and is then refused by shape_of.
bool has_sub(RecordKind kind) {
    for (const RecordShape& shape : RECORD_SHAPES)
        if (shape.kind == kind) return shape.sub != RECORD_NO_SUB;
    return false;
}

const RecordShape* shape_of(RecordKind kind, uint8_t sub) {
    for (const RecordShape& shape : RECORD_SHAPES)
        if (shape.kind == kind && (shape.sub == RECORD_NO_SUB || shape.sub == sub)) return &shape;
    return nullptr;
}

uint32_t take_u32(Input& in) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(in.byte()) << (8 * i);
    return value;
}

// Keeps the low 32 bits only, which is all that take_u32 can bring back.
void put_u32(std::vector<uint8_t>& out, uint64_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// One record at the input; false when it is malformed or breaks a limit.
bool decode_record(Input& in, RecordingCursor& state, JournalRecord& r) {
    const uint8_t tag = in.byte();
    r = JournalRecord{};
    // The kind has the tag's top three bits, so the format has room for kinds 0 to 7 and no more.
    r.kind = static_cast<RecordKind>(tag >> 5);
    r.skip = tag & SKIP_IN_TAG;
    if (r.skip == SKIP_IN_TAG) {
        const uint64_t more = in.varint();
        // Tested before the addition, because a varint near the top of 64 bits would wrap round to
        // a small skip.
        if (more > RECORDING_MAX_PREDICTED) return false;
        r.skip += more;
    }
    if (has_sub(r.kind)) r.sub = in.byte();
    const RecordShape* shape = shape_of(r.kind, r.sub);
    // One test of in.ok covers tag, skip and sub, since a failure sticks. A record newer than the
    // version in the header counts as damage as well.
    if (!in.ok || !shape || shape->since_format > state.file->header.format_version) return false;
    // The encoder goes back to zero at the same record, so the next draws_step is measured from
    // zero on both sides.
    if (shape->starts_draws) state.last_draws = 0;
    for (RecordField field : shape->fields) {
        switch (field) {
            case RecordField::end:
                break;
            case RecordField::time:
                // Any 64 bits can come out here, NaN and infinity among them, and either would
                // defeat the comparisons of times. That times do not go back is checked in
                // parse_recording, not here.
                r.time = take_time(in, state.last_clock_bits);
                // A steady clock never goes back; a replay paces itself by it.
                if (!std::isfinite(r.time)) return false;
                break;
            case RecordField::key:
                r.text = in.text(RECORDING_MAX_KEY);
                // The recorder never writes an empty key: journal_record_key counts it as a
                // predicted answer instead.
                if (r.text.empty()) return false;
                break;
            case RecordField::text:
                r.text = in.text(RECORDING_MAX_TEXT);
                break;
            case RecordField::checksum:
                r.number = take_u32(in);
                break;
            case RecordField::checksum3:
                r.number3 = take_u32(in);
                break;
            case RecordField::draws_step:
                // Added with unsigned wrap, the counterpart of the encoder's subtraction. The
                // running count, not the step, is what the record gets.
                state.last_draws += static_cast<uint64_t>(unzigzag(in.varint()));
                r.number2 = state.last_draws;
                break;
            case RecordField::number:
                r.number = in.varint();
                if (r.number > shape->number_max) return false;
                break;
            case RecordField::number2:
                r.number2 = in.varint();
                if (r.number2 > shape->number2_max) return false;
                break;
            case RecordField::draws_at:
                r.number2 = in.varint();
                if (r.number2 > RECORDING_MAX_DRAWS) return false;
                // This count is stored whole and becomes the base for the draws_step records that
                // follow.
                state.last_draws = r.number2;
                break;
            case RecordField::length: {
                const int64_t length = unzigzag(in.varint());
                if (length < 0) return false;
                r.number = static_cast<uint64_t>(length);
                break;
            }
            case RecordField::flag:
                r.number = in.byte();
                if (r.number > 1) return false;
                break;
        }
        if (!in.ok) return false;
    }
    return in.ok;
}

}  // namespace

// The magic and the version stand outside the frame, so a reader can turn down a format it does
// not know before relying on its layout. The header is framed with a CRC but not compressed.
std::vector<uint8_t> encode_recording_start(const RecordingHeader& header) {
    std::vector<uint8_t> out(std::begin(RECORDING_MAGIC), std::end(RECORDING_MAGIC));
    put_varint(out, RECORDING_FORMAT_VERSION);
    // Built apart because a frame begins with its payload's length, which is known only once the
    // header is complete.
    std::vector<uint8_t> head;
    put_varint(head, header.kind);
    put_text(head, header.game_version.substr(0, MAX_VERSION_TEXT));
    put_text(head, header.made.substr(0, MAX_MADE_TEXT));
    put_varint(head, header.asking_options);
    frame_payload(head.data(), head.size(), out);
    return out;
}

// Moves the encoder's last time and draw count on, so each record must be encoded exactly once and
// in file order.
void encode_record(RecordingEncoder& e, const JournalRecord& r) {
    std::vector<uint8_t>& out = e.chunk;
    out.push_back(static_cast<uint8_t>(static_cast<unsigned>(r.kind) << 5 | std::min<uint64_t>(r.skip, SKIP_IN_TAG)));
    // Written even when the rest is zero, because the reader expects a varint whenever the low
    // bits are 31. A skip of 30 fits the tag, 31 is followed by 0, and 40 by 9.
    if (r.skip >= SKIP_IN_TAG) put_varint(out, r.skip - SKIP_IN_TAG);
    if (has_sub(r.kind)) out.push_back(r.sub);
    const RecordShape* shape = shape_of(r.kind, r.sub);
    if (!shape) return;
    if (shape->starts_draws) e.last_draws = 0;
    for (RecordField field : shape->fields) {
        switch (field) {
            case RecordField::end:
                break;
            case RecordField::time:
                put_time(out, e.last_clock_bits, r.time);
                break;
            case RecordField::key:
            case RecordField::text:
                put_text(out, r.text);
                break;
            case RecordField::checksum:
                put_u32(out, r.number);
                break;
            case RecordField::checksum3:
                put_u32(out, r.number3);
                break;
            case RecordField::draws_step:
                // Must be taken before last_draws is updated; the other way round every step would
                // be zero.
                put_varint(out, zigzag(static_cast<int64_t>(r.number2 - e.last_draws)));
                e.last_draws = r.number2;
                break;
            case RecordField::number:
                put_varint(out, r.number);
                break;
            case RecordField::number2:
                put_varint(out, r.number2);
                break;
            case RecordField::draws_at:
                put_varint(out, r.number2);
                e.last_draws = r.number2;
                break;
            case RecordField::length:
                put_varint(out, zigzag(static_cast<int64_t>(r.number)));
                break;
            case RecordField::flag:
                out.push_back(static_cast<uint8_t>(r.number));
                break;
        }
    }
}

std::span<const RecordShape> record_shapes() { return RECORD_SHAPES; }

const char* record_name(RecordKind kind, uint8_t sub) {
    const RecordShape* shape = shape_of(kind, sub);
    return shape ? shape->name : "something else";
}

void frame_chunk(RecordingEncoder& e, std::vector<uint8_t>& out) {
    // Lets write_out call this at every flush without adding frames that hold no records.
    if (e.chunk.empty()) return;
    // Opened at the first chunk and kept: later chunks continue the same compressed stream, so a
    // reader must inflate them in order with a single inflater.
    if (!e.deflater) e.deflater = deflate_stream_open();
    if (!e.deflater) return;
    std::vector<uint8_t> payload;
    deflate_stream_flush(*e.deflater, e.chunk.data(), e.chunk.size(), payload);
    frame_payload(payload.data(), payload.size(), out);
    // Only the bytes are cleared. The last time and draw count run on, so the first record of a
    // chunk may be a difference from the last one of the chunk before.
    e.chunk.clear();
}

std::size_t recording_records_limit(std::size_t file_size) {
    return RECORDING_FREE_RECORDS + RECORDING_RECORDS_PER_BYTE * file_size;
}

uint64_t recording_answers_limit(std::size_t file_size) {
    // Widened first, so that the product is worked out in 64 bits even where size_t has 32.
    return RECORDING_FREE_ANSWERS + RECORDING_ANSWERS_PER_BYTE * static_cast<uint64_t>(file_size);
}

// Checks the outer frames first, then every record in them. False comes with a message in error
// and may leave out partly filled. A torn tail is still a success, with cut_at telling where the
// whole chunks end.
bool parse_recording(const uint8_t* data, std::size_t size, RecordingFile& out, std::string& error) {
    out = RecordingFile{};
    // The size is tested first, so the comparison cannot read past a shorter file.
    if (size < sizeof RECORDING_MAGIC || std::memcmp(data, RECORDING_MAGIC, sizeof RECORDING_MAGIC) != 0) {
        error = "not a Kelvaran recording";
        return false;
    }
    if (size > RECORDING_MAX_FILE) {
        error = "too large for a recording";
        return false;
    }
    Input in{data + sizeof RECORDING_MAGIC, data + size};
    const uint64_t version = in.varint();
    if (!in.ok) {
        error = "truncated in its header";
        return false;
    }
    if (version < RECORDING_OLDEST_VERSION || version > RECORDING_FORMAT_VERSION) {
        error = "made in recording format " + std::to_string(version) + "; this game reads formats " +
                std::to_string(RECORDING_OLDEST_VERSION) + " to " + std::to_string(RECORDING_FORMAT_VERSION);
        return false;
    }
    out.size = size;
    out.header.format_version = version;
    out.header.has_asking_options = version >= RECORDING_FIRST_WITH_OPTIONS;
    bool header_read = false;
    // What the file may cost a replay grows with its size, as a real game's does.
    const std::size_t records_limit = std::min(RECORDING_MAX_RECORDS, recording_records_limit(size));
    const uint64_t answers_limit = recording_answers_limit(size);
    // One inflater serves the whole file, to match the one stream that frame_chunk writes.
    const std::shared_ptr<InflateStream> inflater = inflate_stream_open();
    if (!inflater) {
        error = "cannot be read: out of memory";
        return false;
    }
    while (!in.done()) {
        // Remembers where the frame starts, since in.at moves on before the frame is known to be
        // whole.
        const std::size_t offset = static_cast<std::size_t>(in.at - data);
        const uint64_t length = in.varint();
        // The length is capped before 4 is added for the CRC, so the sum cannot wrap. A payload of
        // 10 bytes needs 14 left after its length.
        const bool framed =
            in.ok && length > 0 && length <= RECORDING_MAX_CHUNK && length + 4 <= static_cast<uint64_t>(in.end - in.at);
        const uint8_t* payload = in.at;
        bool whole = framed;
        if (framed) {
            in.at += length;
            uint32_t crc = 0;
            for (int i = 0; i < 4; ++i) crc |= static_cast<uint32_t>(in.byte()) << (8 * i);
            whole = crc == crc32_of(payload, length);
        }
        if (!whole) {
            // What a power cut or a killed write leaves: the last chunk cut off, or bad up to the end,
            // or zeros from anywhere in it on. The whole chunks before it still replay.
            const bool last = framed ? in.done() : !in.ok || length + 4 > static_cast<uint64_t>(in.end - in.at);
            // With a readable frame only the bytes behind it need be zero, its CRC having failed
            // already. Without one the test starts at the frame's first byte, because a run of
            // zeros reads as a length of 0.
            const bool zeros_after = framed ? all_zero(in.at, in.end) : all_zero(data + offset, in.end);
            // Bad bytes with more data behind them are refused, and so is a file whose header is
            // not whole: there would be nothing to replay.
            if (header_read && (last || zeros_after)) {
                out.cut_at = offset;
                break;
            }
            error = (framed ? "damaged at byte " + std::to_string(offset) + " (checksum of its chunk)"
                            : "truncated or damaged at byte " + std::to_string(offset));
            return false;
        }
        if (!header_read) {
            Input head{payload, payload + length};
            const uint64_t kind = head.varint();
            out.header.game_version = head.text(MAX_VERSION_TEXT);
            // Older headers end after the game version, so the date and the options keep their
            // defaults.
            if (version >= RECORDING_FIRST_WITH_OPTIONS) {
                out.header.made = head.text(MAX_MADE_TEXT);
                out.header.asking_options = head.varint();
            }
            // The header must be used up exactly; leftover bytes count as damage even though the
            // CRC matched.
            if (!head.ok || !head.done() || (kind != RECORDING_KIND_RUN && kind != RECORDING_KIND_GAME)) {
                error = "damaged in its header";
                return false;
            }
            if (out.header.asking_options & ~RECORDING_KNOWN_OPTIONS) {
                error = "made with options this game does not know";
                return false;
            }
            // Narrowed only after the full value matched a known kind; cast first, 257 would turn
            // into 1.
            out.header.kind = static_cast<uint8_t>(kind);
            header_read = true;
            continue;
        }
        // The limits are applied while inflating, so a small file cannot swell to any size in
        // memory before its records are looked at.
        if (!inflate_stream_chunk(*inflater, payload, length, RECORDING_MAX_CHUNK_RECORDS, records_limit,
                                  out.records)) {
            error = "damaged at byte " + std::to_string(offset) +
                    " (its records do not inflate, or to more than a file of its size holds)";
            return false;
        }
    }
    // Reached when the file ends right after its version, so the loop never ran.
    if (!header_read) {
        error = "truncated in its header";
        return false;
    }
    // Every record once now, so that a replay never meets a bad one halfway.
    RecordingCursor cursor{&out};
    Input records{out.records.data(), out.records.data() + out.records.size()};
    uint64_t predicted = 0;
    // NaN stands for no time seen yet, and minus infinity lets the first time pass the check
    // against going back.
    double first_time = NAN, last_time = -INFINITY;
    JournalRecord r;
    while (!records.done()) {
        const std::size_t at = static_cast<std::size_t>(records.at - out.records.data());
        // Tested before decoding, so the end mark may be the last record but nothing may follow
        // it. A file without one is accepted, with has_end left false.
        if (out.has_end) {
            error = "damaged: records follow its end mark (byte " + std::to_string(at) + " of the records)";
            return false;
        }
        // The skip is added only if the record decoded. The total is refused as soon as it passes
        // the limit, so it cannot creep up to an overflow.
        if (!decode_record(records, cursor, r) || (predicted += r.skip) > RECORDING_MAX_PREDICTED) {
            error = "damaged in record " + std::to_string(out.records_count + 1) + " (byte " + std::to_string(at) +
                    " of the records)";
            return false;
        }
        if (r.kind == RecordKind::clock || r.kind == RecordKind::key) {
            // Equal times pass; only a step back is refused.
            if (r.time < last_time) {
                error = "damaged: its clock goes back in record " + std::to_string(out.records_count + 1);
                return false;
            }
            if (std::isnan(first_time)) first_time = r.time;
            last_time = r.time;
        }
        ++out.records_count;
        // The answers left unstored, against what a real game of that length could leave: each is
        // a turn of the game's loop a replay must run.
        const double seconds = std::isnan(first_time) ? 0 : std::min(last_time - first_time, 1e9);
        // After 3 records spanning 2 seconds this is the free part, plus 3 times the share per
        // record, plus 2 times the share per second. It is tested at every record, so a burst of
        // skips cannot be made up for by records that come later.
        const double allowed =
            static_cast<double>(RECORDING_PREDICTED_FREE) +
            static_cast<double>(RECORDING_PREDICTED_PER_RECORD) * static_cast<double>(out.records_count) +
            static_cast<double>(RECORDING_PREDICTED_PER_SECOND) * seconds;
        if (static_cast<double>(predicted) > allowed) {
            error = "refused in record " + std::to_string(out.records_count) +
                    ": it leaves more answers unstored than a game could";
            return false;
        }
        // Each record is one answer, and each skip stands for one more that the replay has to work
        // out.
        if (out.records_count + predicted > answers_limit) {
            error = "refused in record " + std::to_string(out.records_count) + ": it asks more of a replay than " +
                    std::to_string(answers_limit) + " answers, the most a file of its size may";
            return false;
        }
        if (r.kind == RecordKind::mark && r.sub == MARK_END) out.has_end = true;
    }
    out.answers = out.records_count + predicted;
    return true;
}

// False means either the end or a bad record; after a successful parse_recording only the end is
// left. The position moves on only past a whole record, and a new walk needs a fresh cursor,
// because the running time and draw count belong to it.
bool next_record(RecordingCursor& cursor, JournalRecord& out) {
    const std::vector<uint8_t>& records = cursor.file->records;
    if (cursor.at >= records.size()) return false;
    Input in{records.data() + cursor.at, records.data() + records.size()};
    if (!decode_record(in, cursor, out)) return false;
    cursor.at = static_cast<std::size_t>(in.at - records.data());
    return true;
}

RecordingSummary summarize_recording(const RecordingFile& file) {
    RecordingSummary summary;
    RecordingCursor cursor{&file};
    JournalRecord r;
    double first_time = NAN, last_time = NAN;
    while (next_record(cursor, r)) {
        if (r.kind == RecordKind::clock || r.kind == RecordKind::key) {
            if (std::isnan(first_time)) first_time = r.time;
            last_time = r.time;
        } else if (r.kind == RecordKind::mark && r.sub == MARK_SEED && !summary.has_seed &&
                   file.header.kind == RECORDING_KIND_RUN) {
            // A run takes its first seed mark and ignores later ones; a game's recording takes its
            // seed from the mark that begins the game.
            summary.has_seed = true;
            summary.seed = r.number;
        } else if (r.kind == RecordKind::mark && r.sub == MARK_GAME_BEGINS) {
            ++summary.games_begun;
            if (file.header.kind == RECORDING_KIND_GAME) {
                summary.has_seed = true;
                summary.seed = r.number;
            }
        } else if (r.kind == RecordKind::mark && r.sub == MARK_DAILY && !summary.daily) {
            summary.daily = true;
            summary.day_seed = r.number;
        } else if (r.kind == RecordKind::mark && r.sub == MARK_GAME_ENDS) {
            ++summary.games;
            // Overwritten at each end, so the last finished game stays. The cast loses nothing, as
            // the record's shape caps the score at 32 bits. A game broken off counts in
            // games_begun but not in games.
            summary.last_score = static_cast<uint32_t>(r.number);
            summary.last_level = r.number2;
        }
    }
    // Both times are set from the first timed record on, so one test is enough; a single such
    // record gives 0 seconds.
    if (!std::isnan(first_time)) summary.played_seconds = last_time - first_time;
    return summary;
}

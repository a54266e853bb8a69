#include "dear_recording.h"

#include "platform/journal/recording_format.h"
#include "shell/play_back.h"

namespace {

std::vector<uint8_t> recording_of(const RecordingHeader& header, const std::vector<JournalRecord>& records) {
    std::vector<uint8_t> out = encode_recording_start(header);
    RecordingEncoder encoder;
    for (const JournalRecord& r : records) {
        encode_record(encoder, r);
        if (encoder.chunk.size() >= RECORDING_CHUNK_TARGET) frame_chunk(encoder, out);
    }
    frame_chunk(encoder, out);
    return out;
}

// The records up to a turn of the game's loop in a level, then `turns` more such turns with the
// clock standing still: its readings, and the predicted answers of one turn (`skips`) before them.
std::vector<JournalRecord> held_there(const std::vector<JournalRecord>& prefix, const std::vector<uint64_t>& skips,
                                      std::size_t turns) {
    std::vector<JournalRecord> records = prefix;
    JournalRecord reading = prefix.back();
    for (std::size_t i = 0; i < turns; ++i) {
        for (uint64_t skip : skips) {
            reading.skip = skip;
            records.push_back(reading);
        }
    }
    return records;
}

bool replays_to_its_end(const std::vector<uint8_t>& bytes) {
    const ReplayReport report = verify_recording("dear.krec", bytes);
    return report.outcome == ReplayOutcome::cut_short;
}

}  // namespace

DearRecording dear_recording(const std::vector<uint8_t>& real) {
    DearRecording dear;
    RecordingFile file;
    if (!parse_recording(real.data(), real.size(), file, dear.error)) return dear;
    std::vector<JournalRecord> records;
    RecordingCursor cursor{&file};
    for (JournalRecord r; next_record(cursor, r);) records.push_back(r);
    // A turn of the game's loop in a level with the clock standing still, just after a movement
    // step: three clock readings, then the two held keys asked (Esc and P, predicted up). Where
    // the turn starts shows by trying each; the first that holds for a thousand turns is the one.
    const std::vector<std::vector<uint64_t>> turns_to_try = {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}};
    std::size_t tried = 0;
    for (std::size_t k = 1; k < records.size() && tried < 20; ++k) {
        if (records[k - 1].kind != RecordKind::checkpoint || records[k].kind != RecordKind::clock) continue;
        ++tried;
        const std::vector<JournalRecord> prefix(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(k) + 1);
        for (const std::vector<uint64_t>& skips : turns_to_try) {
            if (!replays_to_its_end(recording_of(file.header, held_there(prefix, skips, 1000)))) continue;
            // Identical turns deflate to almost nothing: as many as the file's own size then
            // allows, found by growing the file to its limit and stepping back until it is taken.
            uint64_t per_turn = skips.size();
            for (uint64_t skip : skips) per_turn += skip;
            std::size_t turns = 1000;
            for (int round = 0; round < 6; ++round) {
                const std::vector<uint8_t> bytes = recording_of(file.header, held_there(prefix, skips, turns));
                turns = static_cast<std::size_t>((recording_answers_limit(bytes.size()) - prefix.size()) / per_turn);
            }
            for (; turns > 1000; turns -= turns / 100) {
                dear.bytes = recording_of(file.header, held_there(prefix, skips, turns));
                RecordingFile check;
                if (parse_recording(dear.bytes.data(), dear.bytes.size(), check, dear.error) &&
                    replays_to_its_end(dear.bytes)) {
                    dear.answers = check.answers;
                    dear.error.clear();
                    return dear;
                }
            }
            dear.bytes.clear();
            return dear;
        }
    }
    dear.error = "no place in the recording where its game holds still";
    return dear;
}

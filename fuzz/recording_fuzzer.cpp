// The recording reader under libFuzzer: any bytes are refused with a reason or read whole, and
// what is read writes back as the same records.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/journal/recording_format.h"

namespace {

// Aborts instead of returning a code, because libFuzzer treats the abort as a crash and keeps the
// input that caused it.
void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "recording fuzz check failed: %s\n", what);
    std::abort();
}

// The time is compared for clock and key records only; for other kinds a differing time still
// counts as the same record.
bool same(const JournalRecord& a, const JournalRecord& b) {
    return a.skip == b.skip && a.kind == b.kind && a.sub == b.sub && a.number == b.number && a.number2 == b.number2 &&
           a.number3 == b.number3 && a.text == b.text &&
           (a.kind != RecordKind::clock && a.kind != RecordKind::key ? true : a.time == b.time);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    RecordingFile file;
    std::string error;
    if (!parse_recording(data, size, file, error)) {
        check(!error.empty() && error.find('\n') == std::string::npos, "a refusal gives a one-line reason");
        return 0;
    }
    // One encoder serves all the records, and frame_chunk runs after each of them. The rewritten
    // bytes may therefore be divided differently from the input, which is why the records are
    // compared and not the bytes.
    RecordingEncoder encoder;
    std::vector<uint8_t> again = encode_recording_start(file.header);
    RecordingCursor cursor{&file};
    JournalRecord r;
    std::size_t count = 0;
    std::vector<JournalRecord> records;
    while (next_record(cursor, r)) {
        records.push_back(r);
        encode_record(encoder, r);
        frame_chunk(encoder, again);
        ++count;
    }
    check(count == file.records_count, "every record checked is read back");
    RecordingFile reread;
    check(parse_recording(again.data(), again.size(), reread, error), "what was read writes back as a recording");
    check(reread.header.kind == file.header.kind && reread.header.game_version == file.header.game_version,
          "the header writes back");
    RecordingCursor second{&reread};
    // The && runs left to right, so next_record has filled r before same reads it. If the second
    // file ends early, the check fails without comparing a stale record.
    for (const JournalRecord& want : records) check(next_record(second, r) && same(r, want), "each record writes back");
    check(!next_record(second, r), "and nothing more");
    return 0;
}

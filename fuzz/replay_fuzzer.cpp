// The replay under libFuzzer: any bytes the reader takes are replayed by the real game code, as
// the server's check does, and come out with a result and a one-line message, never a crash or
// a hang; a file the reader refuses is refused by the replay with the same reason.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/journal/recording_format.h"
#include "shell/play_back.h"

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "replay fuzz check failed: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    RecordingFile file;
    std::string error;
    const bool taken = parse_recording(data, size, file, error);
    const ReplayReport report = verify_recording("fuzz.krec", {data, size});
    check(taken == (report.outcome != ReplayOutcome::refused), "the replay refuses what the reader refuses");
    check(report.message.find('\n') == std::string::npos, "the message is one line");
    if (!taken) check(report.message == "fuzz.krec is refused: " + error, "a refusal gives the reader's reason");
    if (report.outcome == ReplayOutcome::differs || report.outcome == ReplayOutcome::cut_short)
        check(!report.message.empty(), "a replay that differs or is cut short says where");
    return 0;
}

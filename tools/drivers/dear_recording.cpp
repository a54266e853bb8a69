// Writes the dearest recording to replay that the reader takes, from a real one (tests/support/
// dear_recording.h), to time or to watch.
// Usage: dear_recording REAL.krec OUT.krec
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dear_recording.h"
#include "score_fixtures.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: dear_recording REAL.krec OUT.krec\n");
        return 2;
    }
    const DearRecording dear = dear_recording(file_bytes(argv[1]));
    if (dear.bytes.empty()) {
        std::fprintf(stderr, "dear_recording: %s\n", dear.error.c_str());
        return 1;
    }
    write_bytes(argv[2], dear.bytes);
    std::printf("%zu bytes, %llu answers\n", dear.bytes.size(), static_cast<unsigned long long>(dear.answers));
    return 0;
}

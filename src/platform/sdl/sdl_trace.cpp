/*
 * Appends timed events to a file opened on the first call; if none is named or it cannot be
 * opened, later calls return without trying again.
 */
#include "platform/sdl/sdl_trace.h"

#if KELVARAN_TEST_HOOKS

#include <cstdio>
#include <cstdlib>

#include "platform/host/monotonic_clock.h"

void trace_event(const char* what, double a, double b) {
    static std::FILE* file = [] {
        const char* path = std::getenv("KELVARAN_TRACE");
        return path && *path ? std::fopen(path, "a") : nullptr;
    }();
    if (!file) return;
    std::fprintf(file, "%s %.6f %.6f\n", what, a + clock_base(), b + clock_base());
    std::fflush(file);
}
#endif

/*
 * Reads a steady clock in seconds and the offset that turns it into wall time.
 */
#include "platform/host/monotonic_clock.h"

#include <time.h>

double monotonic_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double clock_base() {
    // Computed on the first call only, so later wall clock changes do not shift it.
    static const double base = [] {
        timespec real{};
        clock_gettime(CLOCK_REALTIME, &real);
        return static_cast<double>(real.tv_sec) + static_cast<double>(real.tv_nsec) * 1e-9 - monotonic_seconds();
    }();
    return base;
}

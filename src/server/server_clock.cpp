// Built twice: plain for kelvaran-server, with KELVARAN_TEST_HOOKS for the server the tests start.
#include "server_clock.h"

#include <atomic>
#include <chrono>

namespace {

int64_t system_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

#ifdef KELVARAN_TEST_HOOKS
std::atomic<int64_t> clock_offset{0};
#endif

}  // namespace

int64_t server_now() {
#ifdef KELVARAN_TEST_HOOKS
    return system_now() + clock_offset.load();
#else
    return system_now();
#endif
}

bool set_server_clock([[maybe_unused]] int64_t unix_seconds) {
#ifdef KELVARAN_TEST_HOOKS
    clock_offset = unix_seconds - system_now();
    return true;
#else
    return false;
#endif
}

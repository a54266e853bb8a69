#include "base/settings.h"

#include <cstdlib>

#include "platform/platform.h"

std::string score_folder_base;
double attempt_limit_seconds = DEFAULT_ATTEMPT_SECONDS;

void init_constants() {
    score_folder_base = sys_getenv("APPDATA");
#if KELVARAN_TEST_HOOKS
    // Test builds only: whole seconds from 1 to 300 shorten an attempt; anything else keeps five minutes.
    std::string limit = sys_getenv("KELVARAN_ATTEMPT_SECONDS");
    char* end = nullptr;
    long seconds = limit.empty() ? 0 : std::strtol(limit.c_str(), &end, 10);
    if (end && *end == '\0' && seconds >= 1 && seconds <= 300) attempt_limit_seconds = static_cast<double>(seconds);
#endif
}

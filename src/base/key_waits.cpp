#include "base/key_waits.h"

#include <string_view>

#include "base/keys.h"
#include "platform/platform.h"

void drain_keys() {
    while (!sys_read_key().empty()) {
    }
}

// A replay that stops on its way out of the game reads as Esc: every menu and screen leaves on it.
std::string next_key() {
    for (;;) {
        std::string key = sys_read_key();
        if (!key.empty()) return key;
        if (sys_replay_stopping()) return std::string(KEY_ESC);
    }
}

namespace {

void wait_for(std::string_view wanted) {
    drain_keys();
    while (sys_read_key() != wanted && !sys_replay_stopping()) {
    }
}

}  // namespace

void wait_for_enter() { wait_for(KEY_ENTER); }

void wait_for_esc() { wait_for(KEY_ESC); }

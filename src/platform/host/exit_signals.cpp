#include "platform/host/exit_signals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "platform/platform.h"

namespace {

// Atomics, not plain flags: the signal may arrive on another thread than the one saving.
std::atomic<bool> saving{false};
std::atomic<bool> exit_pending{false};
std::atomic<bool> deferred{false};
static_assert(std::atomic<bool>::is_always_lock_free);
constexpr unsigned DEFERRED_EXIT_SECONDS = 2;

void end_game(int) {
    if (deferred && !exit_pending) {
        exit_pending = true;
        alarm(DEFERRED_EXIT_SECONDS);
        return;
    }
    if (!saving) _exit(0);
    exit_pending = true;
    // The save may have ended between the two looks; then it did not see the flag.
    if (!saving) _exit(0);
}

void handle(int signal_number) {
    struct sigaction action {};
    action.sa_handler = end_game;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal_number, &action, nullptr);
}

}  // namespace

void exit_signals_install() {
    // A launcher's background job starts with SIGINT ignored; the game still ends on it.
    handle(SIGINT);
    handle(SIGTERM);
    struct sigaction hangup {};
    if (sigaction(SIGHUP, nullptr, &hangup) != 0 || hangup.sa_handler != SIG_IGN) handle(SIGHUP);
    signal(SIGPIPE, SIG_IGN);
}

void sys_hold_signals() { saving = true; }

void sys_release_signals() {
    saving = false;
    if (exit_pending) deferred ? std::exit(0) : _exit(0);
}

void exit_signals_defer(bool defer) { deferred = defer; }

bool exit_signal_pending() { return exit_pending && !saving; }

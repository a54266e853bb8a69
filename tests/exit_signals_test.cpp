// The game's own handlers for the signals that end it, in forked children.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

#include "platform/host/exit_signals.h"
#include "platform/platform.h"

namespace {

// The child's exit status, or -1 when a signal killed it; the child reaches the end of body only
// when no signal ended it, and then exits with 3.
int status_of_child(const std::function<void()>& body) {
    pid_t child = ::fork();
    if (child == 0) {
        ::alarm(10);
        body();
        ::_exit(3);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ExitSignals, EndTheGameWithStatusZeroButNeverInsideASave) {
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        const std::string name = strsignal(signal_number);
        EXPECT_EQ(status_of_child([&] {
                      exit_signals_install();
                      ::raise(signal_number);
                  }),
                  0)
            << name;
        // Raised mid-save, the signal waits: the save's last step still runs, then the game ends.
        int done[2];
        ASSERT_EQ(::pipe(done), 0);
        EXPECT_EQ(status_of_child([&] {
                      exit_signals_install();
                      sys_hold_signals();
                      ::raise(signal_number);
                      if (::write(done[1], "s", 1) != 1) ::_exit(4);
                      sys_release_signals();
                  }),
                  0)
            << name;
        ::close(done[1]);
        char byte = 0;
        EXPECT_EQ(::read(done[0], &byte, 1), 1) << name << ": the save was cut short";
        ::close(done[0]);
    }
}

TEST(ExitSignals, PipeIgnoredAndAHangUpIgnoredByTheLauncherStaysIgnored) {
    EXPECT_EQ(status_of_child([] {
                  ::signal(SIGHUP, SIG_IGN);
                  exit_signals_install();
                  ::raise(SIGHUP);
                  ::raise(SIGPIPE);
              }),
              3);
}

}  // namespace

#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/host/host.h"
#include "platform/host/monotonic_clock.h"
#include "platform/platform.h"

namespace {

constexpr long LOCK_POLL_NS = 5'000'000;

}  // namespace

int host_lock_file(const std::string& path, double max_seconds) {
    // Read-only is enough for flock, so a lock file another user created still serves. No blocking
    // on a FIFO planted there, and nothing written through a symlink.
    int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    // Polled rather than blocking, so a run that holds the lock for good delays a save by at most max_seconds.
    const double deadline = monotonic_seconds() + max_seconds;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
        if (errno != EWOULDBLOCK && errno != EINTR) break;
        if (monotonic_seconds() >= deadline) break;
        timespec pause{0, LOCK_POLL_NS};
        nanosleep(&pause, nullptr);
    }
    ::close(fd);
    return -1;
}

void sys_unlock_file(int handle) {
    // Closing the last descriptor releases the lock.
    if (handle >= 0) ::close(handle);
}

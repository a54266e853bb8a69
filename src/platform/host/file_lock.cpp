#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/host/file_saves.h"
#include "platform/host/host.h"
#include "platform/host/monotonic_clock.h"
#include "platform/platform.h"

namespace {

constexpr long LOCK_POLL_NS = 5'000'000;

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind(SYS_PATH_SEPARATOR);
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string(1, SYS_PATH_SEPARATOR) : path.substr(0, slash);
}

// Read-only is enough for flock, so a lock file another user created still serves. No blocking
// on a FIFO planted there, and nothing written through a symlink. A folder at that name is locked
// itself, and a name that cannot be a lock file at all (a dangling link) gives way to its folder:
// every game meets the same trouble there, so they all still lock the same thing.
int open_lock(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd >= 0) return fd;
    const std::string fallback = errno == EISDIR ? path : folder_of(path);
    fd = ::open(fallback.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) files_note_error(errno);
    return fd;
}

}  // namespace

int host_lock_file(const std::string& path, double max_seconds) {
    const int fd = open_lock(path);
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
    // Held all along: by a stopped or hung game, or one on a stalled network home.
    if (errno == EWOULDBLOCK || errno == EINTR)
        files_note_reason("held by another process");
    else
        files_note_error(errno);
    ::close(fd);
    return -1;
}

void sys_unlock_file(int handle) {
    // Closing the last descriptor releases the lock.
    if (handle >= 0) ::close(handle);
}

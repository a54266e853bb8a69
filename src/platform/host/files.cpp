#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/host/file_faults.h"
#include "platform/host/file_saves.h"
#include "platform/host/host.h"
#include "platform/platform.h"

namespace {

// New score files get rw-r--r-- (less the umask), as a plain create would; an existing file keeps its group
// and other bits.
constexpr mode_t NEW_FILE_MODE = 0644;
constexpr mode_t NEW_DIR_MODE = 0700;
constexpr int TEMP_ATTEMPTS = 100;
// Links followed to the file a symlinked score file stands for; more is a loop.
constexpr int MAX_LINK_HOPS = 16;
uint64_t saves = 0;
std::string last_error;

#if KELVARAN_TEST_HOOKS
int failing_step = 0;
unsigned stopping_steps = 0;  // a bit for each step
bool choppy = false;
int choppy_calls = 0;

// A step a test asked to stop at stops the process, once.
void stop_if_asked(int step) {
    if (!(stopping_steps & (1u << step))) return;
    stopping_steps &= ~(1u << step);
    ::raise(SIGSTOP);
}

// True when the step is the one a test asked to fail; it fails once, after any stop asked there.
bool injected(int step) {
    stop_if_asked(step);
    if (failing_step != step) return false;
    failing_step = 0;
    errno = EIO;
    return true;
}

void forget_injected_failure() { failing_step = 0; }
#else
// Unused where files cannot be swapped (the browser).
[[maybe_unused]] constexpr void stop_if_asked(int) {}
constexpr bool injected(int) { return false; }
void forget_injected_failure() {}
#endif

// Opens for reading without blocking on a FIFO or device, and only if it is a regular file.
int open_regular(const std::string& path, struct stat& info) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        files_note_error(errno);
        return -1;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        files_note_error(S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
        ::close(fd);
        return -1;
    }
    return fd;
}

ssize_t write_some(int fd, const char* data, std::size_t size) {
#if KELVARAN_TEST_HOOKS
    if (choppy) {
        if (++choppy_calls % 2 == 0) {
            errno = EINTR;
            return -1;
        }
        if (size > 7) size = 7;
    }
#endif
    return ::write(fd, data, size);
}

bool write_all(int fd, const void* data, std::size_t size) {
    const char* at = static_cast<const char*>(data);
    std::size_t left = size;
    bool fail_midway = injected(FILE_STEP_WRITE);
    while (left > 0) {
        if (fail_midway && left <= size / 2) {
            errno = ENOSPC;
            return false;
        }
        ssize_t n = write_some(fd, at, fail_midway ? left - size / 2 : left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        at += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string directory_of(const std::string& path) {
    std::size_t slash = path.rfind(SYS_PATH_SEPARATOR);
    if (slash == std::string::npos) return ".";
    if (slash == 0) return std::string(1, SYS_PATH_SEPARATOR);
    return path.substr(0, slash);
}

// A score file the player linked elsewhere (a synced folder, say) is replaced where the link
// points, so the link stays; a dangling link's target is created. "" for a loop of links.
std::string link_target(const std::string& path) {
    std::string at = path;
    for (int hop = 0; hop < MAX_LINK_HOPS; ++hop) {
        struct stat info {};
        if (::lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return at;
        char link[PATH_MAX];
        const ssize_t n = ::readlink(at.c_str(), link, sizeof link);
        if (n <= 0 || static_cast<std::size_t>(n) >= sizeof link) return at;
        const std::string to(link, static_cast<std::size_t>(n));
        at = to[0] == SYS_PATH_SEPARATOR ? to : directory_of(at) + SYS_PATH_SEPARATOR + to;
    }
    files_note_error(ELOOP);
    return "";
}

// Makes the rename itself survive a power cut.
bool sync_directory(const std::string& dir) {
    if (injected(FILE_STEP_SYNC_DIR)) {
        files_note_error(errno);
        return false;
    }
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        files_note_error(errno);
        return false;
    }
    bool ok = ::fsync(fd) == 0;
    if (!ok) files_note_error(errno);
    ::close(fd);
    return ok;
}

// Temporaries of saves that were killed midway: their process is gone. Unlinking removes only the
// name in the score folder, never what a planted symlink points at.
void sweep_stale_temps(const std::string& target, const std::string& dir) {
    std::size_t slash = target.rfind(SYS_PATH_SEPARATOR);
    const std::string prefix = target.substr(slash == std::string::npos ? 0 : slash + 1) + ".tmp-";
    DIR* listing = ::opendir(dir.c_str());
    if (!listing) return;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        char* end = nullptr;
        long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
        if (end == name.c_str() + prefix.size() || *end != '-' || pid <= 0) continue;
        if (pid == ::getpid() || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH))
            ::unlinkat(::dirfd(listing), name.c_str(), 0);
    }
    ::closedir(listing);
}

// O_EXCL never opens an existing name, a symlink included, so nothing planted there is written through.
// A leftover of a killed save only makes us try the next name.
int create_temp(const std::string& target, std::string& temp) {
    if (injected(FILE_STEP_CREATE_TEMP)) return -1;
    struct stat old {};
    bool keep_mode = ::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    // The owner keeps read and write, or the game could never load its own file again.
    mode_t mode = keep_mode ? ((old.st_mode & 0777) | 0600) : NEW_FILE_MODE;
    for (int attempt = 0; attempt < TEMP_ATTEMPTS; ++attempt) {
        temp = files_temp_path(target, attempt);
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            // The umask applied at creation: set the kept bits as they are.
            if (keep_mode) ::fchmod(fd, mode);
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

bool read_whole(const std::string& path, void* buffer, std::size_t size) {
    struct stat info {};
    int fd = open_regular(path, info);
    if (fd < 0) return false;
    char* at = static_cast<char*>(buffer);
    std::size_t left = size;
    while (left > 0) {
        ssize_t n = ::read(fd, at, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        at += n;
        left -= static_cast<std::size_t>(n);
    }
    ::close(fd);
    return left == 0;
}

// Fills the new file; false (errno set) when that failed.
using Fill = std::function<bool(int fd)>;

bool renamed(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    files_note_error(errno);
    return false;
}

// What a save may replace: the bytes the caller last read from the file, and its own.
struct Replacing {
    const void* expected;
    std::size_t expected_size;
    const void* ours;
    std::size_t our_size;
};

#if defined(RENAME_EXCHANGE) && !defined(__EMSCRIPTEN__)
// Whether the file holds exactly these bytes.
bool holds(const std::string& path, const void* bytes, std::size_t size) {
    std::vector<char> got(size + 1);
    struct stat info {};
    int fd = open_regular(path, info);
    if (fd < 0) return false;
    std::size_t have = 0;
    while (have < got.size()) {
        ssize_t n = ::read(fd, got.data() + have, got.size() - have);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        have += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return have == size && std::memcmp(got.data(), bytes, size) == 0;
}

bool exchange(const std::string& a, const std::string& b) {
    return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

// Swaps the new file in, then looks at what came out: another run's save that landed after the
// caller's read goes straight back, so a save that was stopped before its rename never buries one.
bool replace_checked(const std::string& temp, const std::string& path, const Replacing& replacing) {
    if (!exchange(temp, path)) {
        // A file system without the exchange: replaced as any other file.
        if (errno == EINVAL || errno == ENOSYS) return renamed(temp, path);
        // The file is gone (removed by hand): ours goes in unless another run's arrives first.
        if (errno == ENOENT && ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno == EEXIST)
            files_note_reason("another game saved the file meanwhile");
        else
            files_note_error(errno);
        return false;
    }
    if (holds(temp, replacing.expected, replacing.expected_size)) {
        ::unlink(temp.c_str());
        return true;
    }
    // What is left under the temporary name is another run's save when the swap back failed, or
    // when a third run saved between the two swaps: it is kept beside, never thrown away.
    stop_if_asked(FILE_STOP_SWAP_BACK);
    const bool back = exchange(temp, path);
    if (!back || !holds(temp, replacing.ours, replacing.our_size))
        ::rename(temp.c_str(), (path + ".kept-" + std::to_string(::getpid())).c_str());
    files_note_reason("another game saved the file meanwhile");
    return false;
}
#else
bool replace_checked(const std::string& temp, const std::string& path, const Replacing&) { return renamed(temp, path); }
#endif

// The new file in place of the old; a replacement the caller guards only over what it last read.
bool put_in_place(const std::string& temp, const std::string& path, const Replacing* replacing) {
    return replacing ? replace_checked(temp, path, *replacing) : renamed(temp, path);
}

bool write_atomically(const std::string& link, const Fill& fill, const Replacing* replacing = nullptr) {
    const std::string path = link_target(link);
    // Renaming over a directory fails anyway; a symlink to one must not be replaced by a file either.
    struct stat target {};
    const bool is_dir = !path.empty() && ::stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
    if (path.empty() || injected(FILE_STEP_CHECK_TARGET) || is_dir) {
        if (is_dir) files_note_error(EISDIR);
        if (!path.empty() && !is_dir) files_note_error(errno);
        forget_injected_failure();
        return false;
    }
    const std::string dir = directory_of(path);
    sweep_stale_temps(path, dir);
    std::string temp;
    int fd = create_temp(path, temp);
    if (fd < 0) {
        files_note_error(errno);
        forget_injected_failure();
        return false;
    }
    bool ok = fill(fd) && !injected(FILE_STEP_SYNC_FILE) && ::fsync(fd) == 0;
    if (!ok) files_note_error(errno);
    // Close even after a failure; a failed close can mean lost data, so it fails the save too.
    bool closed = ::close(fd) == 0 && !injected(FILE_STEP_CLOSE);
    if (ok && !closed) files_note_error(errno);
    ok = ok && closed;
    if (ok && injected(FILE_STEP_RENAME)) {
        files_note_error(errno);
        ok = false;
    } else if (ok && !put_in_place(temp, path, replacing)) {
        ok = false;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        forget_injected_failure();
        return false;
    }
    bool synced = sync_directory(dir);
    forget_injected_failure();
    ++saves;
    return synced;
}

}  // namespace

uint64_t files_saved() { return saves; }

bool files_write_copy(const std::string& path, std::FILE* source) {
    std::fflush(source);
    std::rewind(source);
    return write_atomically(path, [source](int fd) {
        char block[16 * 1024];
        for (std::size_t n; (n = std::fread(block, 1, sizeof block, source)) > 0;)
            if (!write_all(fd, block, n)) return false;
        if (std::ferror(source)) errno = EIO;
        return !std::ferror(source);
    });
}

void files_note_error(int error_number) { last_error = std::strerror(error_number); }

void files_note_reason(const std::string& reason) { last_error = reason; }

std::string sys_file_error() { return last_error; }

void host_forget_file_error() { last_error.clear(); }

#if KELVARAN_TEST_HOOKS
void files_fail_at_step(int step) { failing_step = step; }

void files_stop_at_step(int step) { stopping_steps = step == 0 ? 0 : stopping_steps | (1u << step); }

void files_choppy_writes(bool on) {
    choppy = on;
    choppy_calls = 0;
}
#endif

std::string files_temp_path(const std::string& target, int attempt) {
    return target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
}

long host_file_length(const std::string& path) {
    // Without opening it: a file the player may not read still has its length, so the game can
    // tell it from a missing one and leave it alone.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? static_cast<long>(info.st_size) : 0;
}

bool host_read_file(const std::string& path, void* buffer, std::size_t size) { return read_whole(path, buffer, size); }

bool host_write_file(const std::string& path, const void* data, std::size_t size) {
    return write_atomically(path, [&](int fd) { return write_all(fd, data, size); });
}

bool host_write_file_over(const std::string& path, const void* data, std::size_t size, const void* expected,
                          std::size_t expected_size) {
    const Replacing replacing{expected, expected_size, data, size};
    return write_atomically(
        path, [&](int fd) { return write_all(fd, data, size); }, &replacing);
}

bool sys_dir_exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool host_make_dir(const std::string& path) {
    if (::mkdir(path.c_str(), NEW_DIR_MODE) == 0) return true;
    // A file where the folder should be fails with EEXIST, which would read as success.
    const int error_number = errno == EEXIST ? ENOTDIR : errno;
    if (sys_dir_exists(path)) return true;
    files_note_error(error_number);
    return false;
}

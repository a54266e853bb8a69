/*
 * Loads recordings into memory and writes new ones through a RecordingSink. A sink is opened,
 * written any number of times and then closed; opening only checks the file, and the first write
 * is what empties an existing one. Until then an old recording keeps its bytes, and a file created
 * here but never written is removed again on close. The checks compare device and inode of the
 * opened descriptor, so another path or link to one of the game's own files is recognised too.
 */
#include "platform/host/recording_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr mode_t NEW_FILE_MODE = 0644;

// Appends up to want bytes to out. End of file is also a success, so callers must compare sizes to
// notice a short file; why is set only when a read fails.
bool read_some(int fd, std::vector<uint8_t>& out, std::size_t want, std::string& why) {
    uint8_t block[1 << 16];
    while (want > 0) {
        const ssize_t got = ::read(fd, block, std::min(want, sizeof block));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            why = std::strerror(errno);
            return false;
        }
        if (got == 0) break;
        out.insert(out.end(), block, block + got);
        want -= static_cast<std::size_t>(got);
    }
    return true;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// What of the game's the file is, or "" when it is none of them.
std::string kept_as(const struct stat& file, const std::vector<SysKeptFile>& kept) {
    for (const SysKeptFile& k : kept) {
        struct stat info {};
        if (::stat(k.path.c_str(), &info) != 0) continue;
        if (same_file(info, file)) return k.what;
        // A kept folder covers the regular files directly inside it, not those in deeper folders.
        // Links among its entries are followed.
        if (!S_ISDIR(info.st_mode)) continue;
        DIR* folder = ::opendir(k.path.c_str());
        if (!folder) continue;
        std::string found;
        while (const dirent* entry = ::readdir(folder)) {
            struct stat inside {};
            if (::fstatat(::dirfd(folder), entry->d_name, &inside, 0) == 0 && S_ISREG(inside.st_mode) &&
                same_file(inside, file)) {
                found = k.what;
                break;
            }
        }
        ::closedir(folder);
        if (!found.empty()) return found;
    }
    return "";
}

// Why a file that is already there must not become a recording: "" when it may.
std::string not_a_recording(const std::string& path, const struct stat& file, std::string_view magic) {
    // An empty file or a device has no contents to lose, so no magic is asked of it.
    if (!S_ISREG(file.st_mode) || file.st_size == 0) return "";
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::string("it cannot be read to see that it is a recording: ") + std::strerror(errno);
    struct stat again {};
    std::vector<uint8_t> head;
    std::string why;
    // The caller's descriptor is write-only, so the path is opened a second time to read it.
    // Another file may have taken the name in between, hence the comparison with the one already
    // open.
    if (::fstat(fd, &again) != 0 || !same_file(again, file)) {
        why = "it changed while it was opened";
    } else if (read_some(fd, head, magic.size(), why) &&
               (head.size() < magic.size() || std::memcmp(head.data(), magic.data(), magic.size()) != 0)) {
        why = "it is there already and is not a recording";
    } else if (!why.empty()) {
        why = "it cannot be read to see that it is a recording: " + why;
    }
    ::close(fd);
    return why;
}

}  // namespace

// True means the bytes were read, not that they are a recording: with a wrong or short magic, out
// holds at most magic.size() bytes and the caller must check them.
bool host_read_recording(const std::string& path, std::string_view magic, std::size_t limit, std::vector<uint8_t>& out,
                         std::string& error) {
    out.clear();
    // Not blocking in open: a FIFO nobody writes to would wait there for good.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    std::string why;
    if (::fstat(fd, &info) != 0) {
        why = std::strerror(errno);
    } else if (S_ISDIR(info.st_mode)) {
        why = "it is a directory";
    } else if (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode) || S_ISSOCK(info.st_mode)) {
        // A pipe with a writer is read as it comes (blocking); one without ends at once.
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) why = std::strerror(errno);
    }
    if (why.empty() && read_some(fd, out, magic.size(), why) &&
        (out.size() < magic.size() || std::memcmp(out.data(), magic.data(), magic.size()) != 0)) {
        // The caller names it; nothing more to read.
    } else if (why.empty()) {
        // Reads one byte past the limit so the caller can tell a file that is too long from one
        // that just fits. With a limit of 100 and a magic of 8, 93 more bytes are asked for, 101
        // in all. A limit below magic.size() - 1 would wrap around.
        read_some(fd, out, limit + 1 - out.size(), why);
    }
    ::close(fd);
    if (!why.empty()) {
        error = "cannot read " + path + ": " + why;
        return false;
    }
    return true;
}

bool host_open_recording(const std::string& path, const std::vector<SysKeptFile>& kept, std::string_view magic,
                         RecordingSink& sink, std::string& error) {
    sink = RecordingSink{};
    sink.path = path;
    // O_EXCL tells whether the file is new, which decides if it may be unlinked later. The second
    // open leaves out O_TRUNC, as the file may yet be refused.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, NEW_FILE_MODE);
    sink.created = fd >= 0;
    if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot write the recording " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    std::string refused;
    if (::fstat(fd, &info) != 0) {
        // Asked of a newly created file too: one that landed inside a kept folder is found there,
        // refused and unlinked below.
        refused = "cannot write the recording " + path + ": " + std::strerror(errno);
    } else if (const std::string what = kept_as(info, kept); !what.empty()) {
        refused = "cannot record to " + path + ": it is " + what;
    } else if (const std::string why = sink.created ? "" : not_a_recording(path, info, magic); !why.empty()) {
        refused = "cannot record to " + path + ": " + why;
    }
    if (!refused.empty()) {
        error = refused;
        ::close(fd);
        if (sink.created) ::unlink(path.c_str());
        return false;
    }
    sink.regular = S_ISREG(info.st_mode);
    // Writes block as usual from here on (a device opened without waiting).
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    sink.fd = fd;
    return true;
}

bool host_write_recording(RecordingSink& sink, const uint8_t* data, std::size_t size) {
    if (sink.fd < 0) {
        errno = EBADF;
        return false;
    }
    // Set before truncating, so a failed truncation is not tried again by a later write. Pipes and
    // devices have no old contents to cut.
    if (!sink.started) {
        sink.started = true;
        if (sink.regular && ::ftruncate(sink.fd, 0) != 0) return false;
    }
    while (size > 0) {
        const ssize_t put = ::write(sink.fd, data, size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            if (put == 0) errno = EIO;
            return false;
        }
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

// The sink is reset at the end, so it cannot be written to or unlinked through a second time.
bool host_close_recording(RecordingSink& sink) {
    if (sink.fd < 0) return true;
    const bool closed = ::close(sink.fd) == 0;
    if (sink.created && !sink.started) ::unlink(sink.path.c_str());
    sink = RecordingSink{};
    return closed;
}

/*
 * Turns Unix times into UTC dates, a date and the server's secret into that day's seed, and keeps
 * that secret on disk. Dates go through one formatter, which also serves to prove that a parsed
 * date is real. The seed depends on nothing but the secret and the date text, so replacing the
 * secret changes every day's seed, past ones too. New secret bytes go to a temporary file first
 * and take the real name only once written and synced.
 */
#include "daily/daily_seed.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// The result must fit 32 bytes with its NUL; the longer format used here gives 20 characters for a
// four-digit year.
std::string utc_text(int64_t unix_seconds, const char* format) {
    const time_t t = static_cast<time_t>(unix_seconds);
    tm parts{};
    gmtime_r(&t, &parts);
    char text[32];
    std::strftime(text, sizeof text, format, &parts);
    return text;
}

}  // namespace

std::string utc_date(int64_t unix_seconds) { return utc_text(unix_seconds, "%Y-%m-%d"); }

int64_t day_closes(int64_t unix_seconds) {
    const int64_t day = 86400;
    // Midnight itself belongs to the day it opens: 86399 gives 86400, but 86400 gives 172800.
    // Division truncates toward zero, so this holds for times from 1970 on.
    return (unix_seconds / day + 1) * day;
}

std::string rfc3339(int64_t unix_seconds) { return utc_text(unix_seconds, "%Y-%m-%dT%H:%M:%SZ"); }

bool valid_date(const std::string& text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    // With only digits left, the std::stoi calls below can neither throw nor accept a sign or a
    // space.
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9') return false;
    tm parts{};
    parts.tm_year = std::stoi(text.substr(0, 4)) - 1900;
    parts.tm_mon = std::stoi(text.substr(5, 2)) - 1;
    parts.tm_mday = std::stoi(text.substr(8, 2));
    if (parts.tm_year < 0 || parts.tm_mon < 0 || parts.tm_mon > 11 || parts.tm_mday < 1) return false;
    // timegm normalises 02-30 to 03-02: a date is real when it comes back unchanged.
    const time_t t = timegm(&parts);
    // For 2026-02-30 the date comes back as 2026-03-02, which differs from the text. Dates before
    // 1970 give a negative time and are refused.
    return t >= 0 && utc_date(t) == text;
}

uint64_t day_seed(const std::string& secret, const std::string& date) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
         reinterpret_cast<const unsigned char*>(date.data()), date.size(), mac, &length);
    uint64_t seed = 0;
    // The first byte ends up highest: bytes 01 02 at the front give a seed starting 0x0102.
    for (int i = 0; i < 8; ++i) seed = seed << 8 | mac[i];
    return seed;
}

namespace {

constexpr std::size_t SECRET_BYTES = 32;

// Writes fresh bytes to a temporary file beside `path`, synced; its name, or "" with the reason.
std::string fresh_secret_file(const std::string& path, std::string& error) {
    unsigned char fresh[SECRET_BYTES];
    if (RAND_bytes(fresh, sizeof fresh) != 1) {
        error = "no random bytes for the server secret";
        return "";
    }
    const std::string temporary = path + ".new";
    const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // A short write counts as a failure, and the sync comes before the caller's link or rename, so
    // the final name never points at half a secret.
    const bool written =
        out >= 0 && ::write(out, fresh, sizeof fresh) == static_cast<ssize_t>(sizeof fresh) && ::fsync(out) == 0;
    if (out >= 0) ::close(out);
    if (!written) {
        error = "cannot write the server secret " + temporary + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return "";
    }
    return temporary;
}

}  // namespace

std::optional<std::string> load_or_make_secret(const std::string& path, bool may_make, std::string& error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && !may_make) {
        error = "the secret " + path +
                " is missing, but the store already holds players: a new one would change today's seed and every "
                "past day's. Put the secret back from a backup (or from another server on the same database), or "
                "run once with --new-secret to replace it on purpose";
        return std::nullopt;
    }
    if (fd < 0 && errno == ENOENT) {
        const std::string temporary = fresh_secret_file(path, error);
        if (temporary.empty()) return std::nullopt;
        // link() fails on an existing file: two servers starting at once keep one secret between them.
        if (::link(temporary.c_str(), path.c_str()) != 0 && errno != EEXIST) {
            error = "cannot write the server secret " + path + ": " + std::strerror(errno);
            ::unlink(temporary.c_str());
            return std::nullopt;
        }
        ::unlink(temporary.c_str());
        // Read back through the path, since after EEXIST the secret there is another process's.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) {
        error = "cannot read the server secret " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    struct stat about {};
    // Any group or other permission bit refuses the file: 0640 & 077 leaves 040, 0600 leaves 0.
    if (::fstat(fd, &about) != 0 || (about.st_mode & 077) != 0) {
        ::close(fd);
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(about.st_mode & 07777));
        error = "the secret " + path + " may be read by others (mode " + mode + "): chmod 600 " + path +
                ", and make a new one with --new-secret if anyone else has read it";
        return std::nullopt;
    }
    char bytes[256];
    const ssize_t got = ::read(fd, bytes, sizeof bytes);
    ::close(fd);
    // A full buffer means the file may go on past it, so 256 bytes are refused; a failed read, -1,
    // lands here too.
    if (got < 16 || got == static_cast<ssize_t>(sizeof bytes)) {
        error = "the server secret " + path + " is not 16 to 255 bytes long";
        return std::nullopt;
    }
    return std::string(bytes, static_cast<std::size_t>(got));
}

bool make_new_secret(const std::string& path, std::string& error) {
    const std::string temporary = fresh_secret_file(path, error);
    if (temporary.empty()) return false;
    // Unlike link(), rename() replaces an existing file in one step, so the path holds either the
    // old secret or the new one.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot replace the server secret " + path + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

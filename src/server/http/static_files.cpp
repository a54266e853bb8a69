#include "http/static_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace {

// Files larger than this are not served: the page's largest is a few MiB.
constexpr long long STATIC_FILE_LIMIT = 64LL << 20;
// Past this much kept, the cache starts again: a folder of many files cannot fill the memory.
constexpr std::size_t STATIC_KEPT_LIMIT = 256u << 20;

std::string content_type_of(const std::string& path) {
    static const std::map<std::string, std::string> types = {
        {"html", "text/html; charset=utf-8"},
        {"js", "text/javascript; charset=utf-8"},
        {"cjs", "text/javascript; charset=utf-8"},
        {"mjs", "text/javascript; charset=utf-8"},
        {"css", "text/css; charset=utf-8"},
        {"json", "application/json"},
        {"webmanifest", "application/manifest+json"},
        {"wasm", "application/wasm"},
        {"svg", "image/svg+xml"},
        {"png", "image/png"},
        {"ico", "image/x-icon"},
        {"txt", "text/plain; charset=utf-8"},
    };
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "application/octet-stream";
    const auto it = types.find(path.substr(dot + 1));
    return it == types.end() ? "application/octet-stream" : it->second;
}

// The service worker must be fetched afresh for updates to reach players; the rest revalidates
// each time, cheaply, by its ETag, so a page never mixes files of two builds.
std::string cache_control_of(const std::string& path) {
    if (path == "/sw.js") return "no-store";
    return "public, no-cache";
}

std::string resolved(const std::string& path) {
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

bool read_all(int fd, long long size, std::string& out) {
    out.resize(static_cast<std::size_t>(size));
    std::size_t got = 0;
    while (got < out.size()) {
        const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

StaticFiles::StaticFiles(std::string folder) : folder_(resolved(folder)) {}

bool StaticFiles::answer(const ServerRequest& req, ServerResponse& res) {
    if (folder_.empty() || req.path.empty() || req.path[0] != '/') return false;
    // No dot files (the data folder's secret may share a test's folder) and no climbing out.
    if (req.path.find("/.") != std::string::npos || req.path.find('\\') != std::string::npos) return false;
    std::string path = req.path == "/" || req.path.back() == '/' ? req.path + "index.html" : req.path;
    // Every link resolved: the file must still lie inside the folder.
    const std::string real = resolved(folder_ + path);
    if (real.size() <= folder_.size() || real.compare(0, folder_.size(), folder_) != 0 || real[folder_.size()] != '/')
        return false;
    const int fd = ::open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > STATIC_FILE_LIMIT) {
        ::close(fd);
        return false;
    }
    const long long modified = static_cast<long long>(status.st_mtim.tv_sec) * 1000000000LL + status.st_mtim.tv_nsec;
    std::shared_ptr<const EncodedBody> body;
    {
        std::lock_guard lock(mutex_);
        const auto it = kept_.find(real);
        if (it != kept_.end() && it->second.size == status.st_size && it->second.modified == modified)
            body = it->second.body;
    }
    if (!body) {
        std::string bytes;
        const bool whole = read_all(fd, status.st_size, bytes);
        ::close(fd);
        if (!whole) return false;
        body = encode_body(std::move(bytes), content_type_of(real), true);
        std::lock_guard lock(mutex_);
        if (kept_bytes_ > STATIC_KEPT_LIMIT) kept_.clear(), kept_bytes_ = 0;
        kept_[real] = Kept{status.st_size, modified, body};
        kept_bytes_ += static_cast<std::size_t>(status.st_size) * 2;
    } else {
        ::close(fd);
    }
    answer_encoded(req, res, *body, cache_control_of(path));
    return true;
}

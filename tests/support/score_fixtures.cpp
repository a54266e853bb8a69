/*
 * Gives score tests a private folder, raw file access, ready-made tables and a way to run a check
 * without root's rights. ScoreFolder redirects APPDATA for its lifetime and runs init_constants
 * after each change, so the settings follow the variable. APPDATA and high_scores belong to the
 * whole process, so these helpers are not for use from several threads at once, and nested folders
 * must end in reverse order.
 */
#include "score_fixtures.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>

#include "base/settings.h"
#include "scores/score_file.h"

namespace fs = std::filesystem;

fs::path make_temp_dir(const std::string& tag) {
    std::string pattern = (fs::temp_directory_path() / ("kelvaran-" + tag + "-XXXXXX")).string();
    // mkdtemp replaces the X's in place, so it needs a writable string and the final name is read
    // from the same one.
    if (!::mkdtemp(pattern.data())) std::abort();
    return pattern;
}

void remove_tree(const fs::path& path) {
    std::error_code ec;
    // Tests may leave directories without access bits, which would stop the removal. Symlinks are
    // passed over because fs::permissions follows them and would change a target outside the tree.
    for (auto it = fs::recursive_directory_iterator(path, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec)) fs::permissions(it->path(), fs::perms::owner_all, ec);
    // If the root itself was locked, the loop above saw nothing; opening it here lets the second
    // loop do the work.
    fs::permissions(path, fs::perms::owner_all, ec);
    // Once more: directories whose bits were just restored can now be walked into.
    for (auto it = fs::recursive_directory_iterator(path, ec); it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec)) fs::permissions(it->path(), fs::perms::owner_all, ec);
    fs::remove_all(path, ec);
}

ScoreFolder::ScoreFolder() : root_(make_temp_dir("scores")) {
    const char* old = std::getenv("APPDATA");
    // Kept apart from the text so that an APPDATA set to an empty string comes back empty and not
    // unset.
    had_appdata_ = old != nullptr;
    if (old) old_appdata_ = old;
    ::setenv("APPDATA", root_.c_str(), 1);
    init_constants();
}

ScoreFolder::~ScoreFolder() {
    if (had_appdata_)
        ::setenv("APPDATA", old_appdata_.c_str(), 1);
    else
        ::unsetenv("APPDATA");
    init_constants();
    remove_tree(root_);
}

std::vector<uint8_t> file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> other_files(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (entry.path().filename() != "Scores.dat" && entry.path().filename() != "Scores.dat.lock")
            names.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorting lets tests compare the list directly. An unreadable
    // or absent folder gives an empty list.
    std::sort(names.begin(), names.end());
    return names;
}

HighScoreTable default_table() {
    // reset_scores works on the global table, so the live scores are set aside and put back.
    HighScoreTable saved = high_scores;
    reset_scores();
    HighScoreTable table = high_scores;
    high_scores = saved;
    return table;
}

HighScoreTable table_with_scores(std::initializer_list<uint32_t> scores) {
    HighScoreTable table = default_table();
    int rank = 1;
    // Scores go in as given, unsorted: {500, 300} makes P1 with level 1 and 500, then P2 with
    // level 2 and 300. Later ranks keep their defaults, and the list must not be longer than the
    // table.
    for (uint32_t score : scores) {
        HighScoreEntry& entry = table.entries[rank - 1];
        char name[16];
        std::snprintf(name, sizeof name, "P%d", rank);
        store_text(entry.name, SCORE_NAME_WIDTH, name);
        store_text(entry.date, SCORE_DATE_WIDTH, "02-03-2004");
        entry.level = static_cast<uint16_t>(rank);
        entry.score = score;
        ++rank;
    }
    return table;
}

bool same_table(const HighScoreTable& a, const HighScoreTable& b) { return table_bytes(a) == table_bytes(b); }

std::vector<uint8_t> table_bytes(const HighScoreTable& table) {
    ScoreFileBytes bytes = encode_scores(table);
    return {bytes.begin(), bytes.end()};
}

// Root passes over file permission bits, so checks that expect a refusal run in a forked child
// that gives root up. What `body` changes in memory stays in the child; only its text comes back.
std::string run_unprivileged(const std::function<std::string()>& body) {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return "no pipe";
    pid_t child = ::fork();
    if (child < 0) return "no fork";
    if (child == 0) {
        ::close(pipe_ends[0]);
        std::string report;
        // The user id goes last: once it is dropped, the process may no longer change its groups.
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            report = "could not drop root";
        else
            try {
                report = body();
            } catch (const std::exception& e) {
                report = std::string("exception: ") + e.what();
            }
        if (report.empty()) report = "ok";
        ssize_t written = ::write(pipe_ends[1], report.data(), report.size());
        ::_exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
    }
    ::close(pipe_ends[1]);
    std::string report;
    char buffer[4096];
    // Reads to the end before waiting: a report larger than the pipe holds would block the child
    // in write while the parent waited for its exit.
    for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe_ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child died (status " + std::to_string(status) + "): " + report;
    return report == "ok" ? "" : report;
}

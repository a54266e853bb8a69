#include "scores/score_file.h"

#include <string>

#include "platform/platform.h"
#include "scores/score_merge.h"
#include "scores/score_paths.h"

namespace {

// Another run saving at the same moment is done within this; a lock held longer is not waited for.
constexpr double SCORE_LOCK_WAIT_SECONDS = 1.0;
// Without the lock, another game's save can land between ours and its read-back: then ours is
// merged and written again, this many times at most.
constexpr int SCORE_SAVE_ROUNDS = 8;

// The score file as this run last read or wrote it (the default table when it found none), so a
// save can tell what other runs added since.
std::string known_path;
ScoreFileBytes known_bytes{};
// Why the last save failed; "" once one succeeds.
std::string save_problem;
bool lock_trouble_said = false;

enum class OnDisk { none, readable, unreadable };

// No file, or one of any other length (which a save may replace); or one that exists and must
// not be replaced because it cannot be read (a root-owned file left by a sudo run).
OnDisk read_whole_file(const std::string& path, ScoreFileBytes& bytes) {
    if (sys_file_length(path) != static_cast<long>(SCORE_FILE_SIZE)) return OnDisk::none;
    return sys_read_file(path, bytes.data(), bytes.size()) ? OnDisk::readable : OnDisk::unreadable;
}

std::string with_reason(const std::string& what, const std::string& reason) {
    return reason.empty() ? what : what + ": " + reason;
}

// The lock file first; when another process keeps that (stopped with Ctrl+Z midway, say), the
// games still waiting take turns on the score folder itself.
int take_score_lock(const std::string& path) {
    int lock = sys_lock_file(path + SCORE_LOCK_SUFFIX, SCORE_LOCK_WAIT_SECONDS);
    if (lock != -1) return lock;
    if (!lock_trouble_said)
        sys_report(with_reason("cannot lock " + path + SCORE_LOCK_SUFFIX, sys_file_error()) + "; saving without it");
    lock_trouble_said = true;
    return sys_lock_file(score_directory(), SCORE_LOCK_WAIT_SECONDS);
}

void merge_from_disk(const std::string& path, const ScoreFileBytes& disk) {
    if (path == known_path && disk != known_bytes) high_scores = merged_scores(high_scores, known_bytes, disk);
    known_path = path;
    known_bytes = disk;
}

// Writes the table until the file holds it, taking in what other runs saved meanwhile. Every
// decision rests on what was read back, which a recording keeps, so a replay takes the same road.
std::string write_scores(const std::string& path, const std::string& folder_trouble) {
    ScoreFileBytes disk{};
    OnDisk before = read_whole_file(path, disk);
    if (before == OnDisk::unreadable)
        return with_reason("cannot read " + path, sys_file_error()) + "; it is left as it is";
    if (before == OnDisk::readable) merge_from_disk(path, disk);
    for (int round = 0; round < SCORE_SAVE_ROUNDS; ++round) {
        const ScoreFileBytes bytes = encode_scores(high_scores);
        // Over the file only as it was read: a save that landed since (while this game was stopped
        // midway, say) stays, and is read back and merged below.
        const bool wrote = before == OnDisk::readable
                               ? sys_write_file_over(path, bytes.data(), bytes.size(), disk.data(), disk.size())
                               : sys_write_file(path, bytes.data(), bytes.size());
        const std::string reason = folder_trouble.empty() && !wrote ? sys_file_error() : folder_trouble;
        ScoreFileBytes after{};
        const OnDisk now = read_whole_file(path, after);
        // A failed save may still have put the new file in place (only its folder's sync failed).
        if (now == OnDisk::readable) {
            known_path = path;
            known_bytes = after;
        }
        if (now == OnDisk::readable && after == bytes) return "";
        if (now == before && (now != OnDisk::readable || after == disk))
            return with_reason("cannot save the high scores to " + path, reason);
        if (now == OnDisk::unreadable) return with_reason("cannot read " + path, sys_file_error()) + " after saving";
        // Another game's save replaced ours: keep its entries and ours, and write again.
        high_scores = merged_scores(high_scores, bytes, after);
        before = now;
        disk = after;
    }
    return "cannot save the high scores to " + path + ": other games kept replacing the file";
}

}  // namespace

ScoreFileBytes known_score_file() { return known_bytes; }

void set_known_score_file(const ScoreFileBytes& bytes) { known_bytes = bytes; }

void forget_score_file() {
    known_path.clear();
    known_bytes = ScoreFileBytes{};
    save_problem.clear();
    lock_trouble_said = false;
}

void load_scores() {
    const std::string path = score_file_path();
    ScoreFileBytes bytes;
    known_path = path;
    // Any other length, or a file that cannot be read whole, gives the default table; the file stays as it is.
    const OnDisk found = read_whole_file(path, bytes);
    if (found != OnDisk::readable) {
        if (found == OnDisk::unreadable)
            sys_report(with_reason("cannot read " + path, sys_file_error()) + "; the game will not replace it");
        reset_scores();
        known_bytes = encode_scores(high_scores);
        return;
    }
    high_scores = decode_scores(bytes);
    known_bytes = bytes;
}

void save_scores() {
    // A signal to end the game waits for the end of the save: the entry just made reaches the disk.
    sys_hold_signals();
    std::string folder_trouble;
    if (!make_score_directory()) folder_trouble = sys_file_error();
    const std::string path = score_file_path();
    // Two games saving at once take turns, so the second reads what the first wrote.
    // No folder, no save: only that failure is worth saying.
    const int lock = folder_trouble.empty() ? take_score_lock(path) : -1;
    save_problem = write_scores(path, folder_trouble);
    sys_unlock_file(lock);
    sys_release_signals();
    if (!save_problem.empty()) sys_report(save_problem);
}

std::string score_save_problem() { return save_problem; }

void save_scores_again_if_failed() {
    if (!save_problem.empty()) save_scores();
}

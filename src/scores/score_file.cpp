#include "scores/score_file.h"

#include <string>

#include "platform/platform.h"
#include "scores/score_merge.h"
#include "scores/score_paths.h"

namespace {

// Another run saving at the same moment is done within this; a lock held longer is not waited for.
constexpr double SCORE_LOCK_WAIT_SECONDS = 1.0;

// The score file as this run last read or wrote it (the default table when it found none), so a
// save can tell what other runs added since.
std::string known_path;
ScoreFileBytes known_bytes{};

bool read_whole_file(const std::string& path, ScoreFileBytes& bytes) {
    return sys_file_length(path) == static_cast<long>(SCORE_FILE_SIZE) &&
           sys_read_file(path, bytes.data(), bytes.size());
}

}  // namespace

ScoreFileBytes known_score_file() { return known_bytes; }

void set_known_score_file(const ScoreFileBytes& bytes) { known_bytes = bytes; }

void load_scores() {
    const std::string path = score_file_path();
    ScoreFileBytes bytes;
    known_path = path;
    // Any other length, or a file that cannot be read whole, gives the default table; the file stays as it is.
    if (!read_whole_file(path, bytes)) {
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
    make_score_directory();
    const std::string path = score_file_path();
    // Two games saving at once take turns, so the second reads what the first wrote.
    const int lock = sys_lock_file(path + ".lock", SCORE_LOCK_WAIT_SECONDS);
    ScoreFileBytes disk;
    if (read_whole_file(path, disk)) {
        if (path == known_path && disk != known_bytes) high_scores = merged_scores(high_scores, known_bytes, disk);
        known_path = path;
        known_bytes = disk;
    }
    ScoreFileBytes bytes = encode_scores(high_scores);
    sys_write_file(path, bytes.data(), bytes.size());
    // A failed save may still have put the new file in place (only its folder's sync failed): what
    // stands there now, under the lock, is what this run last saw.
    if (read_whole_file(path, disk)) {
        known_path = path;
        known_bytes = disk;
    }
    sys_unlock_file(lock);
    sys_release_signals();
}

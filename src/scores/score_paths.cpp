#include "scores/score_paths.h"

#include "base/settings.h"
#include "platform/platform.h"

namespace {

// A folder that must already exist, and the part below it that the game may create.
struct ScoreLocation {
    std::string root;
    std::string below;
};

ScoreLocation score_location() {
    const std::string game_dir = "Kelvaran";
    if (!score_folder_base.empty()) return {score_folder_base, game_dir};
    std::string data_home = sys_getenv("XDG_DATA_HOME");
    if (!data_home.empty() && data_home[0] == SYS_PATH_SEPARATOR)
        return {"", data_home + SYS_PATH_SEPARATOR + game_dir};
    std::string home = sys_getenv("HOME");
    if (!home.empty())
        return {home, std::string(".local") + SYS_PATH_SEPARATOR + "share" + SYS_PATH_SEPARATOR + game_dir};
    return {"", game_dir};
}

std::string joined(const ScoreLocation& at) {
    return at.root.empty() ? at.below : at.root + SYS_PATH_SEPARATOR + at.below;
}

}  // namespace

std::string score_directory() { return joined(score_location()); }

std::string score_file_path() { return score_directory() + SYS_PATH_SEPARATOR + "Scores.dat"; }

std::string last_game_path() { return score_directory() + SYS_PATH_SEPARATOR + LAST_GAME_FILE_NAME; }

bool make_score_directory() {
    ScoreLocation at = score_location();
    std::string path = joined(at);
    if (sys_dir_exists(path)) return true;
    // Each missing folder below the root, outermost first; an absolute path's leading separator is no folder.
    std::size_t start = at.root.empty() ? 1 : at.root.size() + 1;
    for (std::size_t cut = path.find(SYS_PATH_SEPARATOR, start); cut != std::string::npos;
         cut = path.find(SYS_PATH_SEPARATOR, cut + 1)) {
        std::string prefix = path.substr(0, cut);
        if (!sys_dir_exists(prefix) && !sys_make_dir(prefix)) return false;
    }
    return sys_make_dir(path);
}

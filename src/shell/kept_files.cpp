/*
 * Builds the list afresh on each call, pairing each path with a phrase that says what the file is,
 * and leaves out entries whose path is empty.
 */
#include "shell/kept_files.h"

#include "base/options_file.h"
#include "daily/daily_config.h"
#include "daily/kept_runs.h"
#include "scores/score_paths.h"

std::vector<SysKeptFile> files_the_game_keeps() {
    // main hands this list to sys_record_run, so a newly kept file needs an entry here.
    const std::vector<SysKeptFile> all = {
        {score_file_path(), "the high-score file"},
        {score_file_path() + SCORE_LOCK_SUFFIX, "the high-score file's lock"},
        {options_file_path(), "the options file"},
        {daily_config_path(), "where the daily board's server and name are kept"},
        {kept_runs_dir(), "a daily run kept for the server"},
        {last_game_path(), "where every run keeps its last game"},
    };
    std::vector<SysKeptFile> known;
    for (const SysKeptFile& file : all)
        if (!file.path.empty()) known.push_back(file);
    return known;
}

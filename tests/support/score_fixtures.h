#pragma once
// Private score folders, file bytes, small tables and an unprivileged child for the score tests.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "scores/score_table.h"

// While it lives, APPDATA points at a fresh temporary folder (the game's constants re-read); then all is put back.
class ScoreFolder {
public:
    ScoreFolder();
    ~ScoreFolder();
    ScoreFolder(const ScoreFolder&) = delete;
    ScoreFolder& operator=(const ScoreFolder&) = delete;
    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path dir() const { return root_ / "Kelvaran"; }
    std::filesystem::path file() const { return dir() / "Scores.dat"; }

private:
    std::filesystem::path root_;
    std::string old_appdata_;
    bool had_appdata_;
};

// A fresh empty directory under the system's temporary folder.
std::filesystem::path make_temp_dir(const std::string& tag);
// Removes a tree even where a test took away the write bits.
void remove_tree(const std::filesystem::path& path);

// The file's bytes; empty when it is missing.
std::vector<uint8_t> file_bytes(const std::filesystem::path& path);
void write_bytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
// Names in the directory other than Scores.dat and its lock file, sorted: the leftovers of a save.
std::vector<std::string> other_files(const std::filesystem::path& dir);

// Ranks 1..n get the scores given, named "P1".."Pn", dated "02-03-2004", level = rank; the rest are defaults.
HighScoreTable table_with_scores(std::initializer_list<uint32_t> scores);
// The default table, as reset_scores makes it.
HighScoreTable default_table();
bool same_table(const HighScoreTable& a, const HighScoreTable& b);
std::vector<uint8_t> table_bytes(const HighScoreTable& table);

// Runs body in a forked child, as user and group 65534 when we are root, and returns what it returned
// (empty for success), or why the child failed to report.
std::string run_unprivileged(const std::function<std::string()>& body);

/*
 * Checks which environment variable decides where the score file goes and which folders a save
 * creates on the way. The order is APPDATA, then XDG_DATA_HOME if it is an absolute path, then
 * HOME, then the working directory. The fixture gives each test a temporary folder; use() sets the
 * three variables and has the path worked out again, after which a test can ask for the path or
 * save through the global high_scores.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/settings.h"
#include "score_fixtures.h"
#include "scores/score_file.h"
#include "scores/score_paths.h"
#include "scores/score_table.h"

namespace {

namespace fs = std::filesystem;

// Sets or clears the variables the score path depends on, and puts them back afterwards.
class ScorePaths : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : NAMES) {
            const char* value = std::getenv(name);
            // The value is copied because setenv() may invalidate the pointer, and nullopt keeps
            // an unset variable apart from an empty one.
            saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
        base = make_temp_dir("paths");
        old_cwd = fs::current_path();
    }
    void TearDown() override {
        // The working directory may be base itself, so it is left before base is removed.
        fs::current_path(old_cwd);
        for (std::size_t i = 0; i < NAMES.size(); ++i) set(NAMES[i], saved[i]);
        init_constants();
        remove_tree(base);
    }
    static void set(const char* name, const std::optional<std::string>& value) {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    void use(std::optional<std::string> appdata, std::optional<std::string> xdg, std::optional<std::string> home) {
        set("APPDATA", appdata);
        set("XDG_DATA_HOME", xdg);
        set("HOME", home);
        // Called after each change of the variables, here and in TearDown, so that the score path
        // is worked out from the new values.
        init_constants();
    }
    // Saves a one-entry table and expects exactly those bytes at the path.
    void expect_saved_at(const fs::path& file) {
        high_scores = table_with_scores({77});
        save_scores();
        EXPECT_EQ(file_bytes(file), table_bytes(table_with_scores({77}))) << file;
    }
    static unsigned mode_of(const fs::path& path) {
        struct stat info {};
        ::stat(path.c_str(), &info);
        // The mask drops the file type bits and keeps the permissions; a failed stat() leaves the
        // zeroed info, which gives 0.
        return info.st_mode & 07777;
    }

    static constexpr std::array<const char*, 3> NAMES = {"APPDATA", "XDG_DATA_HOME", "HOME"};
    std::vector<std::optional<std::string>> saved;
    fs::path base, old_cwd;
};

TEST_F(ScorePaths, AppdataWinsAndOnlyTheGameFolderIsCreated) {
    use(base.string(), (base / "xdg").string(), (base / "home").string());
    EXPECT_EQ(score_file_path(), base.string() + "/Kelvaran/Scores.dat");
    expect_saved_at(base / "Kelvaran" / "Scores.dat");
    EXPECT_FALSE(fs::exists(base / "xdg"));

    // A missing APPDATA folder is not made: the save does nothing.
    use((base / "gone").string(), std::nullopt, (base / "home").string());
    high_scores = table_with_scores({1});
    save_scores();
    EXPECT_FALSE(fs::exists(base / "gone"));
}

TEST_F(ScorePaths, AbsoluteXdgDataHomeGetsItsMissingFoldersPrivate) {
    fs::path xdg = base / "data" / "deeper";
    use(std::nullopt, xdg.string(), (base / "home").string());
    EXPECT_EQ(score_file_path(), xdg.string() + "/Kelvaran/Scores.dat");
    expect_saved_at(xdg / "Kelvaran" / "Scores.dat");
    for (const fs::path& made : {base / "data", xdg, xdg / "Kelvaran"}) EXPECT_EQ(mode_of(made), 0700u) << made;
    EXPECT_FALSE(fs::exists(base / "home"));
}

TEST_F(ScorePaths, OnlyHomeUsesTheLocalShareFolder) {
    fs::path home = base / "home";
    fs::create_directory(home);
    fs::permissions(home, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    fs::create_directories(home / ".local");  // an existing folder on the way is left as it is
    // 0750 and 0705 differ from the 0700 given to new folders, so a save that reset the mode of an
    // existing folder would be noticed below.
    fs::permissions(home / ".local", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    for (std::optional<std::string> xdg :
         {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("relative/data")}) {
        // Unset, empty and relative values are treated alike and fall back to HOME. The save after
        // the loop runs with the last of them, relative/data.
        use(std::nullopt, xdg, home.string());
        EXPECT_EQ(score_file_path(), home.string() + "/.local/share/Kelvaran/Scores.dat") << xdg.value_or("unset");
    }
    expect_saved_at(home / ".local" / "share" / "Kelvaran" / "Scores.dat");
    EXPECT_EQ(mode_of(home / ".local" / "share"), 0700u);
    EXPECT_EQ(mode_of(home / ".local" / "share" / "Kelvaran"), 0700u);
    EXPECT_EQ(mode_of(home / ".local"), 0705u);
    EXPECT_EQ(mode_of(home), 0750u);
}

TEST_F(ScorePaths, NeitherVariableUsesTheWorkingDirectory) {
    // A relative score path is resolved against the working directory, so the test moves into base
    // first.
    fs::current_path(base);
    use(std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(score_file_path(), "Kelvaran/Scores.dat");
    expect_saved_at(base / "Kelvaran" / "Scores.dat");
}

}  // namespace

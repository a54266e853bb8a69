/*
 * Saves a copy of the framebuffer as a PNG named after the local time. folder chooses the
 * directory, screenshot_save finds a file name and makes the pixels opaque, and the outcome, good
 * or bad, goes only to stderr.
 */
#include "platform/sdl/sdl_screenshot.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/common/screen_buffer.h"
#include "platform/host/pictures_folder.h"
#include "platform/platform.h"
#include "platform/png/png_file.h"

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

bool is_dir(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a directory counts as one.
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

std::string folder() {
    const std::string home = env("HOME");
    std::string config = env("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is treated as unset, which is what the XDG base directory rules
    // ask for.
    if (config.empty() || config[0] != '/') config = home + "/.config";
    std::ifstream file(config + "/user-dirs.dirs");
    std::stringstream text;
    // If the file cannot be opened, text stays empty and the lookup goes on with the environment
    // value and home.
    text << file.rdbuf();
    std::string pictures = pictures_folder_from(env("XDG_PICTURES_DIR"), text.str(), home);
    if (is_dir(pictures)) return pictures;
    // With HOME unset the path is empty, is_dir refuses it, and the picture goes to the working
    // directory.
    return is_dir(home) ? home : ".";
}

}  // namespace

void screenshot_save() {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = folder() + "/kelvaran-" + stamp;
    std::string path = base + ".png";
    // Two shots within a second keep both.
    for (int n = 2; exists(path) && n < 100; ++n) path = base + "-" + std::to_string(n) + ".png";
    // The framebuffer's black is 0: opaque in the picture, so the alpha channel is set throughout.
    std::vector<uint32_t> opaque(screen_pixels(), screen_pixels() + SCREEN_WIDTH * SCREEN_HEIGHT);
    // Works on the copy, so the shared framebuffer keeps its zero alpha.
    for (uint32_t& p : opaque) p |= 0xFF000000u;
    std::string error;
    if (png_write_argb(path, opaque.data(), SCREEN_WIDTH, SCREEN_HEIGHT, SCREEN_WIDTH, &error))
        std::fprintf(stderr, "kelvaran: screenshot saved to %s\n", path.c_str());
    else
        std::fprintf(stderr, "kelvaran: cannot save a screenshot to %s: %s\n", path.c_str(), error.c_str());
}

/*
 * Picks the pictures folder out of text the caller passes in, without touching the disk or the
 * environment itself. Both sources go through the same expansion, and the second is parsed only
 * when the first gives no absolute path.
 */
#include "platform/host/pictures_folder.h"

#include <sstream>

namespace {

std::string expanded(std::string value, const std::string& home) {
    // Drops the five characters of $HOME: with home /home/me, $HOME/Pictures becomes
    // /home/me/Pictures.
    if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
    while (value.size() > 1 && value.back() == '/') value.pop_back();
    return !value.empty() && value[0] == '/' ? value : "";
}

// The value of XDG_PICTURES_DIR="..." in user-dirs.dirs, quotes removed; "" when absent.
std::string user_dirs_value(const std::string& text) {
    std::istringstream lines(text);
    std::string line, found;
    const std::string key = "XDG_PICTURES_DIR=";
    while (std::getline(lines, line)) {
        const auto start = line.find_first_not_of(" \t");
        // The key must be the first thing after the indent, so a line commented out with # does
        // not match.
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
        std::string value = line.substr(start + key.size());
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
            value.pop_back();
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        // The search goes on, so the last matching line wins.
        found = value;
    }
    return found;
}

}  // namespace

std::string pictures_folder_from(const std::string& from_environment, const std::string& user_dirs,
                                 const std::string& home) {
    if (std::string folder = expanded(from_environment, home); !folder.empty()) return folder;
    return expanded(user_dirs_value(user_dirs), home);
}

// The kept daily runs: a folder's file names, a copy, a removal, whether two paths name one file.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/host/file_saves.h"
#include "platform/host/host.h"

// An unreadable or missing folder gives an empty list, just like an empty one. Names come back
// without the folder in front, and subfolders are listed too.
std::vector<std::string> host_list_files(const std::string& dir, std::size_t max_names) {
    std::vector<std::string> names;
    DIR* listing = ::opendir(dir.c_str());
    if (!listing) return names;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (names.size() >= max_names) break;
        names.push_back(name);
    }
    ::closedir(listing);
    std::sort(names.begin(), names.end());
    return names;
}

// Removes a symlink itself, not what it points at. Only a removal that worked counts as a save.
bool host_remove_file(const std::string& path) {
    if (::unlink(path.c_str()) != 0) return false;
    files_note_removal();
    return true;
}

// stat follows links, so a symlink and its target match, as do two hard links; a missing path
// matches nothing.
bool host_same_file(const std::string& a, const std::string& b) {
    struct stat first {
    }, second{};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// A length of 0 stands for missing, not regular or empty, and none of these is copied. A file of
// exactly max_size bytes still is.
bool host_copy_file(const std::string& from, const std::string& to, std::size_t max_size) {
    const long length = host_file_length(from);
    if (length <= 0 || static_cast<unsigned long>(length) > max_size) return false;
    std::vector<char> bytes(static_cast<std::size_t>(length));
    return host_read_file(from, bytes.data(), bytes.size()) && host_write_file(to, bytes.data(), bytes.size());
}

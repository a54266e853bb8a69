#pragma once
// Where screenshots go: the desktop's pictures folder, as the XDG user directories name it.
#include <string>

// From XDG_PICTURES_DIR in the environment (`from_environment`, "" when unset), else the line of
// that name in user-dirs.dirs (`user_dirs`, the file's text), with $HOME expanded; "" when neither
// names an absolute folder, and the caller falls back to the home folder.
std::string pictures_folder_from(const std::string& from_environment, const std::string& user_dirs,
                                 const std::string& home);

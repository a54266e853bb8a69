#pragma once
// Where the score file lives. With APPDATA set: $APPDATA/Kelvaran. Otherwise the XDG data
// directory: $XDG_DATA_HOME/Kelvaran (only an absolute value counts), else
// $HOME/.local/share/Kelvaran. With none of them, Kelvaran in the working directory.
#include <string>

// Every run keeps its last game here, in the score directory, to be watched again with --replay.
inline constexpr const char* LAST_GAME_FILE_NAME = "last-game.krec";
// Beside the score file, named as it is with this after: the lock every save takes.
inline constexpr const char* SCORE_LOCK_SUFFIX = ".lock";

std::string score_directory();
std::string score_file_path();
std::string last_game_path();
// Creates the missing directories down to the score directory (mode 0700). Under APPDATA only the
// last one is made: the APPDATA folder must exist. Under HOME, HOME itself is never made.
bool make_score_directory();

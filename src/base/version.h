#pragma once
// The game's version: the title screen, --version, the package and the metainfo all take it from
// here (CMake reads this line).
#include <string_view>

inline constexpr std::string_view GAME_VERSION = "1.02";

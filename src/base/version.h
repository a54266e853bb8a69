#pragma once
// The game's release: the title screen, the package and the metainfo all take it from here (CMake
// reads this line).
#include <string_view>

inline constexpr std::string_view GAME_VERSION = "1.02";
// What --version says: the release above, or a development build of the next one, which CMake names.
#ifdef KELVARAN_BUILD_VERSION
inline constexpr std::string_view BUILD_VERSION = KELVARAN_BUILD_VERSION;
#else
inline constexpr std::string_view BUILD_VERSION = GAME_VERSION;
#endif

#pragma once
// The key strings the screens compare with, and the scan codes the play loop tests as held keys.
#include <string_view>

inline constexpr std::string_view KEY_ENTER = "\r";
inline constexpr std::string_view KEY_ESC = "\x1b";
inline constexpr std::string_view KEY_F1 = "\xFF\x3B";
inline constexpr std::string_view KEY_H = "H";
inline constexpr std::string_view KEY_BACKSPACE = "\b";
inline constexpr std::string_view KEY_LEFT = "\xFF\x4B";
inline constexpr std::string_view KEY_RIGHT = "\xFF\x4D";
inline constexpr std::string_view KEY_B = "B";
inline constexpr std::string_view KEY_C = "C";
inline constexpr std::string_view KEY_Y = "Y";
inline constexpr std::string_view KEY_O = "O";

// PC set-1 scan codes.
inline constexpr int SC_ESCAPE = 1;
inline constexpr int SC_W = 17;
inline constexpr int SC_P = 25;
inline constexpr int SC_A = 30;
inline constexpr int SC_S = 31;
inline constexpr int SC_D = 32;
inline constexpr int SC_UP = 72;
inline constexpr int SC_LEFT = 75;
inline constexpr int SC_RIGHT = 77;
inline constexpr int SC_DOWN = 80;

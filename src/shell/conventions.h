#pragma once
// Colours, key strings, scan codes and the text helpers every screen uses.
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr uint32_t COLOR_BLACK = 0;
inline constexpr uint32_t COLOR_BLUE = 0xFF0000FF;
inline constexpr uint32_t COLOR_CYAN = 0xFF00FFFF;
inline constexpr uint32_t COLOR_DARK_CYAN = 0xFF007F7F;
inline constexpr uint32_t COLOR_GREEN = 0xFF00FF00;
inline constexpr uint32_t COLOR_MAGENTA = 0xFFFF00FF;
inline constexpr uint32_t COLOR_RED = 0xFFFF0000;
inline constexpr uint32_t COLOR_WHITE = 0xFFFFFFFF;
inline constexpr uint32_t COLOR_YELLOW = 0xFFFFFF00;

inline constexpr std::string_view KEY_ENTER = "\r";
inline constexpr std::string_view KEY_ESC = "\x1b";
inline constexpr std::string_view KEY_F1 = "\xFF\x3B";
inline constexpr std::string_view KEY_H = "H";
inline constexpr std::string_view KEY_BACKSPACE = "\b";
inline constexpr std::string_view KEY_LEFT = "\xFF\x4B";
inline constexpr std::string_view KEY_C = "C";
inline constexpr std::string_view KEY_Y = "Y";

// PC set-1 scan codes the play loop tests as held keys.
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

// The APPDATA value read at start-up ("" when unset): base of the score folder.
extern std::string score_folder_base;

// Seconds an attempt lasts: 300, unless KELVARAN_ATTEMPT_SECONDS shortens it for tests.
extern double attempt_limit_seconds;

// Once, before anything is drawn: reads the environment the game depends on.
void init_constants();

// 51 - floor(length / 2 + 0.5): the column that centres a text of 1 to 100 characters.
int center_column(std::string_view text);
void print_centered(int row, std::string_view text, bool line_feed = true);
std::string upper_case(std::string text);

void drain_keys();
// Polls the key queue until a key comes, and returns it.
std::string next_key();
void wait_for_enter();
void wait_for_esc();

// Copies of text on rows 1..last_top_row (with line feed) and first_bottom_row..75 (without);
// random_colors draws R, G, B per row, else every row is in `color`.
void banner_fill(std::string_view text, int last_top_row, int first_bottom_row, bool random_colors,
                 uint32_t color = COLOR_WHITE);

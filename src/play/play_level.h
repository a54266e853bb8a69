#pragma once
#include <string>

// What Esc asks before it leaves a daily game, set by the daily game (only drawn: whether it asks
// follows daily_seeding, which the replay of a daily game sets too).
inline constexpr const char* DEFAULT_LEAVE_QUESTION = "Leave the ranked run? It goes on the board as it stands. Y/N";
extern std::string leave_question;

// One attempt at the current maze; the outcome is left in game.exit_reached, game.died and game.quit.
void play_level();

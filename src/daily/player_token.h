#pragma once
// The player's token on a board: its shape, and keeping it out of recordings. A recording of a
// whole run is a file players share; the token is their key to the board, so the journal keeps
// zeros in its place, and a replay, which never reaches the server, plays the same with those.
#include <string>

// A token as the server gives them: 16 to 128 hex digits.
bool is_player_token(const std::string& token);
// SysSecretMask for daily.json: every token in it as zeros.
void mask_config_tokens(std::string& text);
// SysSecretMask for the server's answer to a new player: the token in it as zeros.
void mask_player_answer(std::string& text);

#pragma once
// What the daily game remembers between runs: the server, the name on its board and the player's
// token there. A small file under the user's configuration folder, written atomically.
#include <map>
#include <string>

struct DailyConfig {
    std::string server;                         // "" until --server names one
    std::string board_name;                     // "" until the board-name screen has taken one
    std::map<std::string, std::string> tokens;  // server -> the player's token there
};

// The remembered settings; the defaults when the file is missing, too long or not ours.
DailyConfig load_daily_config();
// Replaces the file; false when it cannot be written.
bool save_daily_config(const DailyConfig& config);
// Where the file lives: $XDG_CONFIG_HOME/kelvaran/daily.json, else ~/.config/kelvaran/daily.json.
std::string daily_config_path();

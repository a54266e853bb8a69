#pragma once
// Players' names follow the game's name entry: printable ASCII, at most 20 characters.
#include <cstdint>
#include <optional>
#include <string>

// The name as the table keeps it (spaces trimmed both ends), or nothing with the reason a player reads.
std::optional<std::string> player_name(const std::string& typed, std::string& reason);
// Four hex digits from the player's id, shown beside the name: two players of one name differ.
std::string player_tag(int64_t player_id);

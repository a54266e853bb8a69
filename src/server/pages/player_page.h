#pragma once
// A player's page: their streak, their best run, and every day they played with its place.
#include <string>
#include <vector>

#include "players/player_days.h"
#include "storage/store.h"

std::string player_page(const Player& player, const std::vector<PlayerRun>& runs, const PlayerDays& days);

#pragma once
// A daily game: every level's maze and its pellets' starting places come from the day's seed and
// the level's number alone, so that every player meets the same levels whatever happened before.
// The pellets' wandering and everything else stay with the game's own random source.
#include <cstdint>

struct DailySeeding {
    bool on;
    uint64_t day_seed;
};

// Set by the daily game before run_game (or by the replay of one daily game), cleared when it ends.
extern DailySeeding daily_seeding;

// The seed of one level's maze: the same day seed and level give the same maze everywhere.
uint64_t level_maze_seed(uint64_t day_seed, int level);

#pragma once
// A daily game: every level's mazes and their pellets' starting places come from the day's seed,
// the level's number and how many mazes that level has had in this game, so that every player
// meets the same levels whatever happened before, and a lost life brings the level's next maze
// (the same next one for everyone) as in any game. The pellets' wandering and everything else stay
// with the game's own random source.
#include <cstdint>

struct DailySeeding {
    bool on = false;
    uint64_t day_seed = 0;
    int seeded_level = 0;  // the level the last maze was made for; 0 before the game's first
    uint32_t attempt = 0;  // mazes made for seeded_level so far
};

// Set by the daily game before run_game (or by the replay of one daily game), cleared when it ends.
extern DailySeeding daily_seeding;

// Sets up a daily game on the day's mazes; a ticket's nonce (when the server gave one) seeds the
// game's own random source, so no run can be made before its ticket and each ticket plays its own game.
void begin_daily_seeding(uint64_t day_seed, bool has_nonce, uint64_t nonce);

// The seed of a level's maze: the same day seed, level and attempt give the same maze everywhere.
uint64_t level_maze_seed(uint64_t day_seed, int level, uint32_t attempt);

/*
 * Holds the state of a daily game and derives each maze's seed by arithmetic alone, wrapping
 * modulo 2^64.
 */
#include "maze/daily_seeding.h"

#include "platform/platform.h"

DailySeeding daily_seeding{};

namespace {

// SplitMix64's finaliser: nearby inputs (levels 1, 2, 3) give unrelated seeds.
uint64_t mix(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace

void begin_daily_seeding(uint64_t day_seed, bool has_nonce, uint64_t nonce) {
    // seeded_level and attempt fall back to 0, so generate_maze takes level 1 as new.
    daily_seeding = {true, day_seed};
    if (has_nonce) sys_seed_random(nonce);
}

uint64_t level_maze_seed(uint64_t day_seed, int level, uint32_t attempt) {
    const uint64_t level_seed =
        mix(day_seed + 0x9E3779B97F4A7C15ull * static_cast<uint64_t>(static_cast<uint32_t>(level)));
    // A plain sum would give level 1, attempt 1 and level 2, attempt 0 the same seed; mixing the
    // level first breaks that tie.
    return mix(level_seed + 0x9E3779B97F4A7C15ull * attempt);
}

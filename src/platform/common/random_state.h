#pragma once
// Where the random source stands, for recordings: a replay of one game puts it back there.
#include <cstdint>

// Seeds the generator and restarts the draw count: sys_seed_random, after the journal has its say.
void random_reseed(uint64_t seed);
// The seed last given to sys_seed_random.
uint64_t random_seed();
// Seeds with `seed` and skips `draws` draws.
void random_restore(uint64_t seed, uint64_t draws);

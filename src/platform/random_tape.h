#pragma once
// Test and bench hooks on the random source: a fixed list of RND values for
// exact-order tests, and a count of the draws made.
#include <cstdint>
#include <vector>

#include "platform/random_state.h"

// From now on sys_random returns these values in turn; running past the end throws std::out_of_range.
void random_use_tape(std::vector<double> values);
// Back to the seeded generator.
void random_stop_tape();
// Values left on the tape.
std::size_t random_tape_left();

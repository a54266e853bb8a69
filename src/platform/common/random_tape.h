#pragma once
// Test builds only (KELVARAN_TEST_HOOKS): a fixed list of RND values for exact-order tests.
#include <cstdint>
#include <vector>

// From now on sys_random returns these values in turn (the draw count restarts); running past the
// end throws std::out_of_range.
void random_use_tape(std::vector<double> values);
// Back to the seeded generator.
void random_stop_tape();
// Values left on the tape.
std::size_t random_tape_left();

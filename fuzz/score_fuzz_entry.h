#pragma once
// One fuzz input through the score code: loaded as the score file, shown on the table screen,
// ranked, inserted and saved. Aborts when a sanitizer or a check of the load and save rules trips.
#include <cstddef>
#include <cstdint>

void score_fuzz_one(const uint8_t* data, std::size_t size);

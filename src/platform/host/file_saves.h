#pragma once
// Counts the score files written whole, so a backend whose disk is only a copy (the browser's)
// knows when to store it.
#include <cstdint>

uint64_t files_saved();

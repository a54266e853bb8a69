#pragma once
// Text pictures of the maze in `game`, for the maze catalog and its golden file.
#include <cstdint>
#include <string>

// Legend of the rendering, one character per cell, rows y = 1..100 top to bottom:
//   '#' wall   '.' corridor   'E' entrance   'X' exit   'p' poison   'b' bonus
// A cell holding several marks shows the last of exit, poison, bonus. A heading
// line before the rows lists the exact entrance, exit and pellet records.
std::string render_maze_text();

// The catalog entry for one seed: seeds the random source, generates, renders.
std::string maze_catalog_entry(uint64_t seed);

// Entries for seeds 1..20, as checked in at tests/data/maze_catalog.txt.
std::string maze_catalog();

#pragma once
// The maze generator written step by step with full refills and full block
// scans: slow, plainly right, and the oracle the game's generator is checked
// and timed against. Writes into `game` exactly as generate_maze does.
void reference_generate_maze();

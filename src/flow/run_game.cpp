#include "flow/run_game.h"

// Placeholder until the game flow lands.
void run_game() {}

/*
 * Defines the one game record, zeroed at start, that the other files share.
 */
#include "maze/game_state.h"

GameState game{};

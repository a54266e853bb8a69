#pragma once

// One attempt at the current maze; the outcome is left in game.exit_reached, game.died and game.quit.
void play_level();

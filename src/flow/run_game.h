#pragma once

// One whole game from ten lives to game over or Esc; the main menu calls it on Enter. A daily
// game returns before its game-over screen, for the daily game to keep the run first.
void run_game();

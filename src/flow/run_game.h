#pragma once

// One whole game from ten lives to game over or Esc; the main menu calls it on Enter.
void run_game();

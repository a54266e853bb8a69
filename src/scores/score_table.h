#pragma once
// Placeholder until the score table lands.

// Reads the table from the score file, or sets the default table; start_up, before the screen opens.
void load_scores();

#include "scores/high_score_screen.h"

// Placeholder until the high-score screen lands.
void show_high_scores() {}

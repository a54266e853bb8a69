#include "scores/score_table.h"

void load_scores() {}

#pragma once

// Scores a level whose exit was reached: the trail, the bonuses, the clean-run doubling; Enter.
void level_complete_screen();

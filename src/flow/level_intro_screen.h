#pragma once

// Opens a new level: level + 1, clean run, the many-coloured banner, a fresh maze, Enter.
void level_intro_screen();

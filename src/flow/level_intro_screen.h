#pragma once
#include <string>

// A line the next level's opening shows under its prompt, once (the daily game's: ranked or not).
extern std::string level_intro_note;

// Opens a new level: level + 1, clean run, the many-coloured banner, a fresh maze, Enter.
void level_intro_screen();

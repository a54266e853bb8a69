#pragma once

// Last screen of a game whose lives ran out: final score, and the name entry for a qualifying one.
void game_over_screen();

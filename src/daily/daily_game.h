#pragma once
// D on the title, and --daily: one game on the day's mazes, sent to the daily server at its end.
void daily_game();

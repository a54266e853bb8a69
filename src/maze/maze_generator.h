#pragma once

// Builds a fresh maze with its entrance, exit and pellets in `game`, drawing only from sys_random.
void generate_maze();

#pragma once
// One function per bench; bench_main runs them in turn and each prints its own figures.

// Reference and game maze generators against the cost of their random draws, over 1,000 seeds.
void bench_maze_generator();

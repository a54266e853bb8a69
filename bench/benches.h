#pragma once
// One function per bench; bench_main runs them in turn and each prints its own figures.

// Reference and game maze generators against the cost of their random draws, over 1,000 seeds.
void bench_maze_generator();
// A replay's cost per answer and per stored byte: real recordings, the dearest file the reader
// takes for its size, and what the size limit allows a 2 MiB file.
void bench_recording_cost();

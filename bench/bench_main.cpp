// Prints performance figures; no pass or fail.
#include "benches.h"

int main() {
    bench_maze_generator();
    bench_recording_cost();
    return 0;
}

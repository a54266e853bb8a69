/*
 * Times the reference generator, the game's generator and a bare loop of random draws on the same
 * seeds, then prints the median and 95th percentile of each, with ratios. The random source is
 * reseeded before each timing, so the three runs start from the same state. The bare loop repeats
 * the draw count read after the game generator ran, which shows how much of that generator's time
 * the drawing alone accounts for.
 */
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "benches.h"
#include "maze/maze_generator.h"
#include "platform/common/random_tape.h"
#include "platform/platform.h"
#include "reference_maze.h"

namespace {

constexpr int SEEDS = 1000;

struct Figures {
    double median, p95;
};

// Sorts its own copy, so the caller's order is kept. Both indexes round down: 1,000 values give
// elements 500 and 950. The vector must not be empty.
Figures figures(std::vector<double> micros) {
    std::sort(micros.begin(), micros.end());
    return {micros[micros.size() / 2], micros[micros.size() * 95 / 100]};
}

template <typename Work>
double time_micros(Work work) {
    auto start = std::chrono::steady_clock::now();
    work();
    auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::micro>(end - start).count();
}

// A volatile write has to happen, so the compiler cannot drop the summing loop as unused work.
volatile double draw_sink;

// Same number of draws as the generator made, through the same operation.
void draw_only(uint64_t count) {
    double sum = 0;
    for (uint64_t n = 0; n < count; ++n) sum += sys_random_int(4, 0);
    draw_sink = sum;
}

void print_row(const char* name, Figures f) {
    std::printf("  %-22s median %9.1f us   p95 %9.1f us\n", name, f.median, f.p95);
}

}  // namespace

void bench_maze_generator() {
    std::vector<double> reference, fast, floor;
    std::vector<double> draws;
    for (uint64_t seed = 1; seed <= SEEDS; ++seed) {
        sys_seed_random(seed);
        reference.push_back(time_micros(reference_generate_maze));
        sys_seed_random(seed);
        fast.push_back(time_micros(generate_maze));
        uint64_t count = sys_random_draws();
        draws.push_back(static_cast<double>(count));
        sys_seed_random(seed);
        floor.push_back(time_micros([count] { draw_only(count); }));
    }
    Figures ref = figures(reference), game_gen = figures(fast), draw = figures(floor), n = figures(draws);
    std::printf("maze generator, seeds 1..%d\n", SEEDS);
    print_row("reference", ref);
    print_row("game generator", game_gen);
    print_row("random draws only", draw);
    std::printf("  random draws per maze  median %9.0f      p95 %9.0f\n", n.median, n.p95);
    // These divide one median by another and one p95 by another; they are not percentiles of the
    // ratios seed by seed.
    std::printf("  reference / game       median %9.1fx    p95 %9.1fx\n", ref.median / game_gen.median,
                ref.p95 / game_gen.p95);
    std::printf("  game / draws only      median %9.2fx    p95 %9.2fx\n", game_gen.median / draw.median,
                game_gen.p95 / draw.p95);
}

// The game's generator against the step-by-step reference, seed by seed.
#include <gtest/gtest.h>

#include <cstring>

#include "maze/game_state.h"
#include "maze/maze_generator.h"
#include "platform/common/random_tape.h"
#include "platform/platform.h"
#include "reference_maze.h"

namespace {

constexpr int SEEDS_PER_SHARD = 200;
constexpr int SHARDS = 10;  // 2,000 seeds, split so the test runner can spread them over cores

struct Outcome {
    GameState state;
    uint64_t draws;
};

// The previous maze (with a trail) and stale pellets must not leak into the next one.
void fill_with_leftovers(GameState& state) {
    std::memset(&state, 0, sizeof state);
    std::memset(state.grid.cells, CELL_TRAIL, MAZE_CELLS);
    for (int j = 0; j < MAX_POISON; ++j) state.poison[j] = {77, 77};
}

Outcome run(void (*generator)(), uint64_t seed) {
    fill_with_leftovers(game);
    sys_seed_random(seed);
    generator();
    return {game, sys_random_draws()};
}

class MazeDifferential : public ::testing::TestWithParam<int> {};

TEST_P(MazeDifferential, GameGeneratorMatchesReference) {
    for (int n = 0; n < SEEDS_PER_SHARD; ++n) {
        uint64_t seed = static_cast<uint64_t>(GetParam()) * SEEDS_PER_SHARD + n + 1;
        Outcome expected = run(reference_generate_maze, seed);
        Outcome actual = run(generate_maze, seed);
        SCOPED_TRACE("seed " + std::to_string(seed));
        ASSERT_EQ(actual.draws, expected.draws);
        ASSERT_EQ(0, std::memcmp(actual.state.grid.cells, expected.state.grid.cells, MAZE_CELLS));
        ASSERT_EQ(actual.state.entrance_x, expected.state.entrance_x);
        ASSERT_EQ(actual.state.entrance_y, expected.state.entrance_y);
        ASSERT_EQ(actual.state.exit_x, expected.state.exit_x);
        ASSERT_EQ(actual.state.exit_y, expected.state.exit_y);
        ASSERT_EQ(actual.state.poison_count, expected.state.poison_count);
        // Whole arrays: entries above poison_count must be left alike too.
        ASSERT_EQ(0, std::memcmp(actual.state.poison, expected.state.poison, sizeof actual.state.poison));
        ASSERT_EQ(0, std::memcmp(actual.state.bonus, expected.state.bonus, sizeof actual.state.bonus));
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, MazeDifferential, ::testing::Range(0, SHARDS), [](const auto& info) {
    const int first = 1 + info.param * SEEDS_PER_SHARD;
    return "Seeds" + std::to_string(first) + "To" + std::to_string(first + SEEDS_PER_SHARD - 1);
});

}  // namespace

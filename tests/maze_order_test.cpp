// Hand-made lists of RND values that steer the generator through its rules one
// at a time. A list that ends early stops the generator with std::out_of_range
// at its next draw, which is how a case looks at the grid between phases.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "maze/game_state.h"
#include "maze/maze_generator.h"
#include "platform/common/random_tape.h"
#include "reference_maze.h"

namespace {

enum Direction { UP = 0, RIGHT = 1, DOWN = 2, LEFT = 3 };

struct Cell {
    int x, y;
};

struct Tape {
    std::vector<double> values;

    // The RND value that makes floor(RND * span) + base come out as `value`.
    void integer(int value, int span, int base) { values.push_back((value - base + 0.5) / span); }
    void side(int side) { integer(side, 4, 0); }
    void position(int p, int side) { side % 2 == 0 ? integer(p, 138, 2) : integer(p, 98, 2); }
    // Runs of at most 15 steps; the last may be cut short by reaching the edge.
    void walk(Direction direction, int steps) {
        for (; steps > 0; steps -= 15) {
            integer(direction, 4, 0);
            integer(15, 15, 1);
        }
    }
    void target(int t) { integer(t, 4001, 4000); }
    void branch(Cell start, int length, Direction direction) {
        integer(start.x, 138, 2);
        integer(start.y, 98, 2);
        integer(length, 41, 10);
        integer(direction, 4, 0);
    }
    void pellet(Cell at) {
        integer(at.x, 140, 1);
        integer(at.y, 100, 1);
    }
};

using Generator = void (*)();
const Generator GENERATORS[] = {generate_maze, reference_generate_maze};

std::string name_of(Generator generator) { return generator == generate_maze ? "generate_maze" : "reference"; }

// Runs the generator on the tape; true when it ran the tape dry.
bool run_on_tape(Generator generator, const Tape& tape) {
    std::memset(game.grid.cells, CELL_TRAIL, MAZE_CELLS);
    random_use_tape(tape.values);
    bool ran_dry = false;
    try {
        generator();
    } catch (const std::out_of_range&) {
        ran_dry = true;
    }
    EXPECT_EQ(random_tape_left(), 0u) << "values left over";
    random_stop_tape();
    return ran_dry;
}

std::vector<Cell> line(Cell from, Cell to) {
    std::vector<Cell> cells;
    int dx = (to.x > from.x) - (to.x < from.x), dy = (to.y > from.y) - (to.y < from.y);
    for (Cell c = from;; c.x += dx, c.y += dy) {
        cells.push_back(c);
        if (c.x == to.x && c.y == to.y) return cells;
    }
}

// Every cell in the lists is CELL_OPEN and every other cell CELL_WALL.
void expect_grid(const std::vector<std::vector<Cell>>& open) {
    MazeGrid expected;
    std::memset(expected.cells, CELL_WALL, MAZE_CELLS);
    for (const auto& cells : open)
        for (Cell c : cells) maze_cell(expected, c.x, c.y) = CELL_OPEN;
    for (int x = 1; x <= MAZE_WIDTH; ++x)
        for (int y = 1; y <= MAZE_HEIGHT; ++y)
            if (maze_cell(game.grid, x, y) != maze_cell(expected, x, y)) {
                ADD_FAILURE() << "cell (" << x << "," << y << ") is " << int(maze_cell(game.grid, x, y))
                              << ", expected " << int(maze_cell(expected, x, y));
                return;
            }
}

void expect_entrance_exit(Cell entrance, Cell exit) {
    EXPECT_EQ(game.entrance_x, entrance.x);
    EXPECT_EQ(game.entrance_y, entrance.y);
    EXPECT_EQ(game.exit_x, exit.x);
    EXPECT_EQ(game.exit_y, exit.y);
}

struct StraightCase {
    int side, p;
    Cell entrance, start, exit;
    Direction heading;
};

// The documented entrance, walker start and exit for each side, with the walk straight across.
TEST(MazeOrder, SideAndPositionPlaceEntranceStartAndExit) {
    const StraightCase cases[] = {
        {0, 2, {2, 1}, {2, 2}, {2, 100}, DOWN},    {0, 139, {139, 1}, {139, 2}, {139, 100}, DOWN},
        {1, 2, {140, 2}, {139, 2}, {1, 2}, LEFT},  {1, 98, {140, 98}, {139, 98}, {1, 98}, LEFT},
        {2, 57, {57, 100}, {57, 99}, {57, 1}, UP}, {3, 40, {1, 40}, {2, 40}, {140, 40}, RIGHT},
    };
    for (Generator generator : GENERATORS) {
        for (const StraightCase& c : cases) {
            SCOPED_TRACE(name_of(generator) + " side " + std::to_string(c.side) + " P " + std::to_string(c.p));
            Tape tape;
            tape.side(c.side);
            tape.position(c.p, c.side);
            tape.walk(c.heading, c.side % 2 == 0 ? 98 : 138);
            EXPECT_TRUE(run_on_tape(generator, tape)) << "should stop at the draw of T";
            expect_entrance_exit(c.entrance, c.exit);
            expect_grid({{c.entrance}, line(c.start, c.exit)});
        }
    }
}

struct RetryCase {
    const char* what;
    int side;
    Tape failing;  // values after the side draw, for the attempt that must fail
    int p;         // the second attempt's position, walked straight across
    Cell entrance, exit;
    Direction heading;
};

// A failed attempt starts over from fresh walls with a new position on the same side.
TEST(MazeOrder, FailedAttemptsRedrawThePositionOnTheSameSide) {
    std::vector<RetryCase> cases;
    {
        RetryCase c{"step back onto the entrance", 0, {}, 20, {20, 1}, {20, 100}, DOWN};
        c.failing.position(10, 0);
        c.failing.integer(DOWN, 4, 0), c.failing.integer(3, 15, 1);
        c.failing.integer(UP, 4, 0), c.failing.integer(4, 15, 1);  // up past the start onto (10, 1)
        cases.push_back(c);
    }
    {
        RetryCase c{"run along the entrance edge's neighbour into a side edge", 2, {}, 30, {30, 100}, {30, 1}, UP};
        c.failing.position(5, 2);
        c.failing.walk(LEFT, 4);  // (5, 99) to (1, 99)
        cases.push_back(c);
    }
    {
        RetryCase c{"reach the right exit edge in row 99", 3, {}, 98, {1, 98}, {140, 98}, RIGHT};
        c.failing.position(99, 3);
        c.failing.walk(RIGHT, 138);
        cases.push_back(c);
    }
    {
        RetryCase c{"reach the left exit edge in row 99", 1, {}, 98, {140, 98}, {1, 98}, LEFT};
        c.failing.position(99, 1);
        c.failing.walk(LEFT, 138);
        cases.push_back(c);
    }
    {
        RetryCase c{"reach the exit after a 2x2 loop", 0, {}, 100, {100, 1}, {100, 100}, DOWN};
        c.failing.position(7, 0);
        for (Direction d : {RIGHT, DOWN, LEFT}) c.failing.integer(d, 4, 0), c.failing.integer(1, 15, 1);
        c.failing.walk(DOWN, 97);  // (7, 3) down to the exit edge
        cases.push_back(c);
    }
    for (Generator generator : GENERATORS) {
        for (const RetryCase& c : cases) {
            SCOPED_TRACE(name_of(generator) + ": " + c.what);
            Tape tape;
            tape.side(c.side);
            tape.values.insert(tape.values.end(), c.failing.values.begin(), c.failing.values.end());
            tape.position(c.p, c.side);
            tape.walk(c.heading, c.side % 2 == 0 ? 98 : 138);
            EXPECT_TRUE(run_on_tape(generator, tape));
            expect_entrance_exit(c.entrance, c.exit);
            expect_grid({{c.entrance}, line(c.exit, c.entrance)});
        }
    }
}

// Main path straight down column 70, then T = 8000; the caller adds branches.
Tape column_70_path() {
    Tape tape;
    tape.side(0);
    tape.position(70, 0);
    tape.walk(DOWN, 98);
    tape.target(8000);
    return tape;
}

TEST(MazeOrder, BranchNextToTheEdgeMarksOnlyItsStartCell) {
    struct Case {
        Cell start;
        Direction direction;
    };
    const Case cases[] = {{{2, 50}, LEFT}, {{139, 50}, RIGHT}, {{50, 2}, UP}, {{50, 99}, DOWN}};
    for (Generator generator : GENERATORS) {
        for (const Case& c : cases) {
            SCOPED_TRACE(name_of(generator) + " branch at (" + std::to_string(c.start.x) + "," +
                         std::to_string(c.start.y) + ")");
            Tape tape = column_70_path();
            tape.branch(c.start, 50, c.direction);
            EXPECT_TRUE(run_on_tape(generator, tape)) << "should stop at the next branch";
            expect_grid({line({70, 1}, {70, 100}), {c.start}});
        }
    }
}

TEST(MazeOrder, BranchOpeningABlockIsRemovedButTheCorridorsItCrossedStay) {
    for (Generator generator : GENERATORS) {
        SCOPED_TRACE(name_of(generator));
        Tape tape = column_70_path();
        tape.branch({60, 50}, 20, RIGHT);  // crosses the main path: kept
        tape.branch({71, 40}, 20, DOWN);   // beside the main path, across the first branch: removed
        EXPECT_TRUE(run_on_tape(generator, tape));
        expect_grid({line({70, 1}, {70, 100}), line({60, 50}, {79, 50})});
    }
}

// Branches fill every other column until the solid count first reaches T, then the pellets.
// Main path down column 2 leaves 13,761 - 198 solid blocks; each column branch pair below removes
// 102 + 96 more, so the 57th branch brings the count to exactly 7917 = T and the pellets come next.
Tape tape_up_to_pellets(std::vector<std::vector<Cell>>& open) {
    constexpr int T = 13761 - 198 - 28 * 198 - 102;
    Tape tape;
    tape.side(0);
    tape.position(2, 0);
    tape.walk(DOWN, 98);
    tape.target(T);
    open = {line({2, 1}, {2, 100})};
    for (int n = 0; n < 57; ++n) {
        int column = 4 + 2 * (n / 2);
        Cell start{column, n % 2 == 0 ? 2 : 52};
        tape.branch(start, 50, DOWN);
        open.push_back(line(start, {column, n % 2 == 0 ? 51 : 99}));
    }
    return tape;
}

TEST(MazeOrder, BranchesStopAtTAndPelletsRetryOffWallsAndTheEntrance) {
    std::vector<std::vector<Cell>> open;
    Tape tape = tape_up_to_pellets(open);
    tape.integer(5, 26, 5);  // poison_count
    tape.pellet({1, 50});    // the outer wall: redrawn
    tape.pellet({2, 1});     // the entrance: redrawn
    tape.pellet({3, 50});    // a wall inside: redrawn
    tape.pellet({2, 50});    // poison 1, y first in the record
    tape.pellet({4, 51});    // poison 2
    tape.pellet({4, 52});    // poison 3
    tape.pellet({60, 51});   // poison 4
    tape.pellet({60, 51});   // poison 5, on the same cell
    for (int j = 0; j < 4; ++j) tape.pellet({4 + 2 * j, 10 + j});
    tape.pellet({2, 100});  // bonus 5, on the exit
    for (Generator generator : GENERATORS) {
        SCOPED_TRACE(name_of(generator));
        game.poison_count = 0;
        EXPECT_FALSE(run_on_tape(generator, tape)) << "should finish on the tape's last value";
        expect_grid(open);
        const PoisonPellet poison[] = {{50, 2}, {51, 4}, {52, 4}, {51, 60}, {51, 60}};
        ASSERT_EQ(game.poison_count, 5);
        for (int j = 0; j < 5; ++j) {
            EXPECT_EQ(game.poison[j].y, poison[j].y) << "poison " << j + 1;
            EXPECT_EQ(game.poison[j].x, poison[j].x) << "poison " << j + 1;
        }
        const BonusPellet bonus[] = {{10, 4, 1}, {11, 6, 1}, {12, 8, 1}, {13, 10, 1}, {100, 2, 1}};
        for (int j = 0; j < 5; ++j) {
            EXPECT_EQ(game.bonus[j].y, bonus[j].y) << "bonus " << j + 1;
            EXPECT_EQ(game.bonus[j].x, bonus[j].x) << "bonus " << j + 1;
            EXPECT_EQ(game.bonus[j].active, 1) << "bonus " << j + 1;
        }
    }
}

struct SpanEndCase {
    double count_rnd;  // the RND of poison_count
    int poison_count;
};

// RND values at the very ends of each pellet span, where a span or a base off by one moves the
// count or a pellet (values in the middle of a span hide that).
TEST(MazeOrder, PelletDrawsReachBothEndsOfTheirSpans) {
    constexpr double LOW = 0, HIGH = 0.999999;
    const SpanEndCase cases[] = {{LOW, 5}, {HIGH, 30}};
    for (Generator generator : GENERATORS) {
        for (const SpanEndCase& c : cases) {
            SCOPED_TRACE(name_of(generator) + " with " + std::to_string(c.poison_count) + " poison pellets");
            std::vector<std::vector<Cell>> open;
            Tape tape = tape_up_to_pellets(open);
            tape.values.push_back(c.count_rnd);
            tape.values.insert(tape.values.end(), {LOW, 0.5});   // x 1, the outer wall: redrawn
            tape.values.insert(tape.values.end(), {HIGH, 0.5});  // x 140, the outer wall: redrawn
            tape.integer(2, 140, 1);
            tape.values.push_back(LOW);  // y 1, the entrance: redrawn
            tape.integer(2, 140, 1);
            tape.values.push_back(HIGH);  // y 100, the exit: poison 1
            for (int j = 2; j <= c.poison_count; ++j) tape.pellet({4, j});
            for (int j = 1; j <= BONUS_COUNT; ++j) tape.pellet({6, 90 + j});
            game.poison_count = 0;
            EXPECT_FALSE(run_on_tape(generator, tape)) << "should finish on the tape's last value";
            ASSERT_EQ(game.poison_count, c.poison_count);
            EXPECT_EQ(game.poison[0].x, 2);
            EXPECT_EQ(game.poison[0].y, 100);
            for (int j = 2; j <= c.poison_count; ++j) EXPECT_EQ(game.poison[j - 1].y, j) << "poison " << j;
            for (int j = 1; j <= BONUS_COUNT; ++j) EXPECT_EQ(game.bonus[j - 1].y, 90 + j) << "bonus " << j;
        }
    }
}

}  // namespace

/*
 * Plans a walk through the current maze by breadth-first search and plays it by holding arrow keys
 * on the headless backend. autopilot_start needs the maze already in `game` and stores the path;
 * each autopilot_on_idle then compares the random-draw counter with the last one seen to tell
 * whether a step was made, and holds the key towards the next cell. Keys stay held between calls.
 */
#include "autopilot.h"

#include <algorithm>
#include <cstdlib>
#include <deque>

#include "base/keys.h"
#include "platform/common/random_tape.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

std::vector<Cell> find_path(const MazeGrid& grid, Cell from, const std::function<bool(Cell)>& is_goal) {
    std::vector<int> previous(MAZE_CELLS, -1);
    // Numbers cells column by column from 0: with a height of 100, {3, 5} becomes 2 * 100 + 4 =
    // 204, and the division and remainder below turn 204 back into {3, 5}.
    auto index = [](Cell c) { return (c.x - 1) * MAZE_HEIGHT + (c.y - 1); };
    std::deque<Cell> frontier{from};
    previous[index(from)] = index(from);
    const int dx[4] = {0, 1, 0, -1}, dy[4] = {-1, 0, 1, 0};
    Cell to{0, 0};
    while (!frontier.empty()) {
        Cell c = frontier.front();
        frontier.pop_front();
        // Cells leave the queue in order of distance, so the first goal met is a nearest one.
        if (!(c == from) && is_goal(c)) {
            to = c;
            break;
        }
        for (int d = 0; d < 4; ++d) {
            Cell n{c.x + dx[d], c.y + dy[d]};
            if (!on_board(n.x, n.y) || maze_cell(grid, n.x, n.y) == CELL_WALL || previous[index(n)] >= 0) continue;
            previous[index(n)] = index(c);
            frontier.push_back(n);
        }
    }
    if (to.x == 0) return {};
    std::vector<Cell> path{to};
    for (int i = index(to); i != index(from); i = previous[i]) {
        int p = previous[i];
        path.push_back(Cell{p / MAZE_HEIGHT + 1, p % MAZE_HEIGHT + 1});
    }
    std::reverse(path.begin(), path.end());
    return path;
}

std::vector<Cell> find_path(const MazeGrid& grid, Cell from, Cell to) {
    if (from == to) return {from};
    return find_path(grid, from, [to](Cell c) { return c == to; });
}

void autopilot_release() {
    for (int key : {SC_LEFT, SC_RIGHT, SC_UP, SC_DOWN}) headless_set_held(key, false);
}

void autopilot_start(Autopilot& pilot) {
    autopilot_release();
    pilot.path = find_path(game.grid, {game.entrance_x, game.entrance_y}, {game.exit_x, game.exit_y});
    pilot.at = 0;
    // Draws made before the walk must not count as its first step.
    pilot.draws_seen = sys_random_draws();
    pilot.walking = true;
}

void autopilot_on_idle(Autopilot& pilot) {
    if (!pilot.walking) return;
    // At most one step per pass, and every step draws for at least five poison pellets.
    if (sys_random_draws() != pilot.draws_seen && pilot.at + 1 < pilot.path.size()) ++pilot.at;
    pilot.draws_seen = sys_random_draws();
    int want = 0;
    if (pilot.at + 1 < pilot.path.size()) {
        Cell from = pilot.path[pilot.at], to = pilot.path[pilot.at + 1];
        want = to.x < from.x ? SC_LEFT : to.x > from.x ? SC_RIGHT : to.y < from.y ? SC_UP : SC_DOWN;
    }
    for (int key : {SC_LEFT, SC_RIGHT, SC_UP, SC_DOWN}) headless_set_held(key, key == want);
}

bool autopilot_way_clear(const Autopilot& pilot) {
    // Only the first 40 cells matter. A pellet blocks from the cell itself or its four neighbours;
    // a diagonal one, at distance 2, does not.
    const std::size_t end = std::min(pilot.path.size(), std::size_t{40});
    for (int j = 0; j < game.poison_count; ++j)
        for (std::size_t i = 0; i < end; ++i)
            if (std::abs(pilot.path[i].x - game.poison[j].x) + std::abs(pilot.path[i].y - game.poison[j].y) <= 1)
                return false;
    return true;
}

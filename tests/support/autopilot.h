#pragma once
// A scripted player for headless games: finds a path through the current maze
// and holds the arrow keys to walk it, one cell per movement step.
#include <cstdint>
#include <functional>
#include <vector>

#include "game_fixtures.h"

// Shortest open path from `from` to the nearest other cell where is_goal holds (both ends
// included); empty when there is none.
std::vector<Cell> find_path(const MazeGrid& grid, Cell from, const std::function<bool(Cell)>& is_goal);
std::vector<Cell> find_path(const MazeGrid& grid, Cell from, Cell to);

struct Autopilot {
    std::vector<Cell> path;
    std::size_t at = 0;       // index of the player's cell on the path
    uint64_t draws_seen = 0;  // random draws so far: each movement step draws for the pellets
    bool walking = false;
};

// A fresh maze is up: plan entrance -> exit and release the arrows.
void autopilot_start(Autopilot& pilot);
// Call whenever the play loop idles: counts the step just made and holds the key for the next one.
void autopilot_on_idle(Autopilot& pilot);
// No poison pellet lies beside the first stretch of the planned way: a walker may set off.
bool autopilot_way_clear(const Autopilot& pilot);
// Lets go of every arrow key.
void autopilot_release();

/*
 * Turns the maze held in `game` into text: a heading with exact coordinates, then a grid of
 * characters. Rendering only reads `game`, while a catalog entry reseeds the random source and
 * replaces the maze there.
 */
#include "maze_text.h"

#include <cstdio>

#include "maze/game_state.h"
#include "maze/maze_generator.h"
#include "platform/platform.h"

namespace {

void append_cell(std::string& text, int x, int y) {
    char cell[32];
    std::snprintf(cell, sizeof cell, " (%d,%d)", x, y);
    text += cell;
}

std::string heading() {
    std::string text = "entrance";
    append_cell(text, game.entrance_x, game.entrance_y);
    text += " exit";
    append_cell(text, game.exit_x, game.exit_y);
    text += " poison " + std::to_string(game.poison_count) + ":";
    for (int j = 0; j < game.poison_count; ++j) append_cell(text, game.poison[j].x, game.poison[j].y);
    text += " bonus:";
    for (const BonusPellet& bonus : game.bonus) append_cell(text, bonus.x, bonus.y);
    text += "\n";
    return text;
}

}  // namespace

std::string render_maze_text() {
    std::string rows[MAZE_HEIGHT];
    for (int y = 1; y <= MAZE_HEIGHT; ++y) {
        std::string& row = rows[y - 1];
        for (int x = 1; x <= MAZE_WIDTH; ++x) row += maze_cell(game.grid, x, y) == CELL_WALL ? '#' : '.';
    }
    // Coordinates count from 1, so cell (7, 3) is rows[2][6]. Later marks overwrite earlier ones,
    // which makes the order of these writes the order of precedence; a covered pellet still shows
    // in the heading.
    rows[game.entrance_y - 1][game.entrance_x - 1] = 'E';
    rows[game.exit_y - 1][game.exit_x - 1] = 'X';
    for (int j = 0; j < game.poison_count; ++j) rows[game.poison[j].y - 1][game.poison[j].x - 1] = 'p';
    for (const BonusPellet& bonus : game.bonus) rows[bonus.y - 1][bonus.x - 1] = 'b';

    std::string text = heading();
    for (const std::string& row : rows) text += row + "\n";
    return text;
}

std::string maze_catalog_entry(uint64_t seed) {
    // Seeding for each entry keeps it independent of how many random numbers the entries before it
    // drew.
    sys_seed_random(seed);
    generate_maze();
    return "seed " + std::to_string(seed) + " " + render_maze_text();
}

std::string maze_catalog() {
    std::string text;
    for (uint64_t seed = 1; seed <= 20; ++seed) text += maze_catalog_entry(seed);
    return text;
}

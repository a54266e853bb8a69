/*
 * Turns a screenshot into a grid of cell looks and plans the player's next straight run on it.
 * read_board draws the outer wall as a template, lets find_screen locate it in the shot,
 * classifies each cell from two pixels and judges whether the result can be played from. plan_run
 * then takes such a view, searches a shortest way with find_path and cuts off its first straight
 * part.
 */
#include "board_reading.h"

#include "autopilot.h"
#include "base/colors.h"
#include "maze/game_state.h"
#include "platform/platform.h"
#include "play/board.h"

namespace {

Look look_of(const std::vector<uint32_t>& frame, const BoardPalette& p, int x, int y) {
    const auto at = [&](int dx, int dy) {
        // The alpha byte is dropped here and in the palette colours, so only red, green and blue
        // are compared.
        return frame[(cell_top(y) + dy) * SCREEN_WIDTH + cell_left(x) + dx] & 0xFFFFFF;
    };
    const auto is = [](uint32_t seen, uint32_t color) { return seen == (color & 0xFFFFFF); };
    // One pixel of the rim and the middle one of the 5 by 5 cell are enough: wall, trail and open
    // corridor have one colour in both, the player has a rim around a corridor-coloured middle.
    const uint32_t corner = at(0, 0), centre = at(2, 2);
    if (is(corner, p.wall) && is(centre, p.wall)) return Look::wall;
    if (is(corner, p.trail) && is(centre, p.trail)) return Look::trail;
    if (is(corner, p.player) && is(centre, p.corridor)) return Look::player;
    if (is(corner, p.corridor) && is(centre, p.corridor)) return Look::open;
    // Pellets are told by their middle alone, whatever the corner shows, so they come after the
    // looks that need both pixels.
    if (is(centre, p.poison)) return Look::poison;
    if (is(centre, p.bonus)) return Look::bonus;
    return Look::other;
}

bool on_border(int x, int y) { return x == 1 || y == 1 || x == MAZE_WIDTH || y == MAZE_HEIGHT; }

// The outer wall on black: what every board shows, wherever its gaps are.
std::vector<uint32_t> outer_wall(uint32_t color) {
    std::vector<uint32_t> p(SCREEN_WIDTH * SCREEN_HEIGHT, COLOR_BLACK);
    for (int y = 1; y <= MAZE_HEIGHT; ++y)
        for (int x = 1; x <= MAZE_WIDTH; ++x)
            if (on_border(x, y))
                for (int dy = 0; dy < 5; ++dy)
                    for (int dx = 0; dx < 5; ++dx) p[(cell_top(y) + dy) * SCREEN_WIDTH + cell_left(x) + dx] = color;
    return p;
}

}  // namespace

BoardState read_board(const Image& shot, const BoardPalette& palette, BoardView& view) {
    view = BoardView{};
    view.found = find_screen(shot, outer_wall(palette.wall), palette.wall);
    if (!view.found.located) return BoardState::none;
    // Everything starts as wall and only board cells are overwritten, so the ring around the board
    // stays wall and at() may be asked for a neighbour of an edge cell.
    view.cells.assign(static_cast<std::size_t>((MAZE_WIDTH + 2) * (MAZE_HEIGHT + 2)), Look::wall);
    int border_walls = 0;
    for (int y = 1; y <= MAZE_HEIGHT; ++y)
        for (int x = 1; x <= MAZE_WIDTH; ++x) {
            const Look l = look_of(view.found.frame, palette, x, y);
            view.cells[static_cast<std::size_t>(y * (MAZE_WIDTH + 2) + x)] = l;
            if (l == Look::player) {
                view.player = {x, y};
                ++view.players;
            }
            view.trail += l == Look::trail || l == Look::player;
            view.unknown += l == Look::other;
            // The outer ring has 2 * (width + height) - 4 cells and two gaps leave 6 less than the
            // full product. The limit of 8 less tolerates two more cells that do not look like
            // wall.
            border_walls += on_border(x, y) && l == Look::wall;
        }
    // The outer wall, its two gaps aside, tells a board from any other screen.
    if (border_walls < 2 * (MAZE_WIDTH + MAZE_HEIGHT) - 8) return BoardState::none;
    if (!view.found.fits) return BoardState::misplaced;
    for (int y = 1; y <= MAZE_HEIGHT; ++y)
        for (int x = 1; x <= MAZE_WIDTH; ++x) {
            const Look l = view.at(x, y);
            // The gap the player came in by is already trail or player, so the other one is left.
            // Without such a gap `exit` stays {0, 0}, which no path can reach.
            if (on_border(x, y) && l != Look::wall && l != Look::trail && l != Look::player) view.exit = {x, y};
        }
    return view.players == 1 && view.unknown == 0 ? BoardState::readable : BoardState::covered;
}

bool plan_run(const BoardView& view, bool to_poison, Run& run) {
    // Only walls block the search. Pellets and unknown looks count as open, so the way to the exit
    // may lead over poison.
    MazeGrid grid{};
    for (int y = 1; y <= MAZE_HEIGHT; ++y)
        for (int x = 1; x <= MAZE_WIDTH; ++x)
            maze_cell(grid, x, y) = view.at(x, y) == Look::wall ? CELL_WALL : CELL_OPEN;
    const std::vector<Cell> way = find_path(
        grid, view.player, [&](Cell c) { return to_poison ? view.at(c.x, c.y) == Look::poison : c == view.exit; });
    // find_path never returns the start alone here, so a short way means that there is none.
    if (way.size() < 2) return false;
    std::vector<int> moves;
    for (std::size_t i = 1; i < way.size(); ++i) {
        // Neighbours on the way differ by exactly one step, so one of the four directions must
        // match.
        int d = 0;
        while (STEP_DX[d] != way[i].x - way[i - 1].x || STEP_DY[d] != way[i].y - way[i - 1].y) ++d;
        moves.push_back(d);
    }
    // Counting starts with the first move. For right, right, down the loops below give 2 steps and
    // 2 runs.
    run = Run{moves[0], 1, 1, 0};
    while (static_cast<std::size_t>(run.steps) < moves.size() && moves[static_cast<std::size_t>(run.steps)] == moves[0])
        ++run.steps;
    for (std::size_t i = 1; i < moves.size(); ++i) run.runs += moves[i] != moves[i - 1];
    // Starts at 1 to leave out the cell the player stands on.
    for (int i = 1; i <= run.steps; ++i) {
        const Look l = view.at(way[static_cast<std::size_t>(i)].x, way[static_cast<std::size_t>(i)].y);
        run.fresh += l != Look::trail && l != Look::player;
    }
    return true;
}

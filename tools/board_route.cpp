// Reads the maze board from a screenshot of the real window and plans the
// player's way: the whole-game window test walks it with held arrow keys.
// Usage: board_route SHOT.xwd exit|poison [PALETTE]
//   PALETTE names the --palette the game was started with (classic by default).
//   Prints "player X Y", "exit X Y", "trail N" (trail cells, the player's included), then the first
//   straight run of a shortest way to the exit or to the nearest poison pellet as "run DIR STEPS"
//   (DIR one of Up Down Left Right), "remaining RUNS", and "new N": cells of that run not yet trail.
//   Exits 5 when the shot shows no board at all, 3 when the board shows no single player (a pellet
//   may be passing over it), 4 when no way leads to the target.
#include <cstdio>
#include <cstring>
#include <vector>

#include "autopilot.h"
#include "maze/game_state.h"
#include "platform/platform.h"
#include "play/board.h"
#include "play/board_palette.h"
#include "screen_image.h"

namespace {

enum Look { WALL, OPEN, TRAIL, PLAYER, POISON, BONUS, OTHER };

Look look_of(const std::vector<uint32_t>& frame, const BoardPalette& p, int x, int y) {
    const auto at = [&](int dx, int dy) {
        return frame[(cell_top(y) + dy) * SCREEN_WIDTH + cell_left(x) + dx] & 0xFFFFFF;
    };
    const auto is = [](uint32_t seen, uint32_t color) { return seen == (color & 0xFFFFFF); };
    const uint32_t corner = at(0, 0), centre = at(2, 2);
    if (is(corner, p.wall) && is(centre, p.wall)) return WALL;
    if (is(corner, p.trail) && is(centre, p.trail)) return TRAIL;
    if (is(corner, p.player) && is(centre, p.corridor)) return PLAYER;
    if (is(corner, p.corridor) && is(centre, p.corridor)) return OPEN;
    if (is(centre, p.poison)) return POISON;
    if (is(centre, p.bonus)) return BONUS;
    return OTHER;
}

}  // namespace

int main(int argc, char** argv) {
    const BoardPalette* palette = find_board_palette(argc == 4 ? argv[3] : "classic");
    if (argc < 3 || argc > 4 || (std::strcmp(argv[2], "exit") != 0 && std::strcmp(argv[2], "poison") != 0) ||
        !palette) {
        std::fprintf(stderr, "usage: board_route SHOT.xwd exit|poison [PALETTE]\n");
        return 2;
    }
    Image shot;
    if (!read_screenshot(argv[1], shot)) return 2;
    const FoundScreen found = find_screen(shot);
    std::vector<Look> board(static_cast<std::size_t>((MAZE_WIDTH + 2) * (MAZE_HEIGHT + 2)), WALL);
    const auto cell = [&](int x, int y) -> Look& { return board[static_cast<std::size_t>(y * (MAZE_WIDTH + 2) + x)]; };
    int px = 0, py = 0, players = 0, trail = 0, others = 0;
    for (int y = 1; y <= MAZE_HEIGHT; ++y)
        for (int x = 1; x <= MAZE_WIDTH; ++x) {
            const Look l = cell(x, y) = look_of(found.frame, *palette, x, y);
            if (l == PLAYER) {
                px = x, py = y;
                ++players;
            }
            trail += l == TRAIL || l == PLAYER;
            others += l == OTHER;
        }
    // The outer wall, its two gaps aside, tells a board from any other screen.
    int border_walls = 0;
    for (int x = 1; x <= MAZE_WIDTH; ++x) border_walls += (cell(x, 1) == WALL) + (cell(x, MAZE_HEIGHT) == WALL);
    for (int y = 2; y < MAZE_HEIGHT; ++y) border_walls += (cell(1, y) == WALL) + (cell(MAZE_WIDTH, y) == WALL);
    if (border_walls < 2 * (MAZE_WIDTH + MAZE_HEIGHT) - 8) {
        std::printf("no board\n");
        return 5;
    }
    if (players != 1 || others > 0) {
        std::printf("players %d unknown %d\n", players, others);
        return 3;
    }
    // The exit is the gap in the outer wall that the player has not walked.
    int ex = 0, ey = 0;
    for (int y = 1; y <= MAZE_HEIGHT; ++y)
        for (int x = 1; x <= MAZE_WIDTH; ++x) {
            const bool border = x == 1 || y == 1 || x == MAZE_WIDTH || y == MAZE_HEIGHT;
            const Look l = cell(x, y);
            if (border && l != WALL && l != TRAIL && l != PLAYER) ex = x, ey = y;
        }
    std::printf("player %d %d\nexit %d %d\ntrail %d\n", px, py, ex, ey, trail);
    const bool to_poison = std::strcmp(argv[2], "poison") == 0;
    MazeGrid grid{};
    for (int y = 1; y <= MAZE_HEIGHT; ++y)
        for (int x = 1; x <= MAZE_WIDTH; ++x) maze_cell(grid, x, y) = cell(x, y) == WALL ? CELL_WALL : CELL_OPEN;
    const std::vector<Cell> way = find_path(grid, {px, py}, [&](Cell c) {
        return to_poison ? cell(c.x, c.y) == POISON : c == Cell{ex, ey};
    });
    if (way.size() < 2) {
        std::printf("no way\n");
        return 4;
    }
    // Direction of each move, start to goal, as an index into names.
    std::vector<int> moves;
    for (std::size_t i = 1; i < way.size(); ++i) {
        const int dx = way[i].x - way[i - 1].x, dy = way[i].y - way[i - 1].y;
        moves.push_back(dy < 0 ? 0 : dy > 0 ? 1 : dx < 0 ? 2 : 3);
    }
    std::size_t run = 1;
    while (run < moves.size() && moves[run] == moves[0]) ++run;
    int runs = 1, fresh = 0;
    for (std::size_t i = 1; i < moves.size(); ++i) runs += moves[i] != moves[i - 1];
    for (std::size_t i = 1; i <= run; ++i) {
        const Look l = cell(way[i].x, way[i].y);
        fresh += l != TRAIL && l != PLAYER;
    }
    static const char* names[4] = {"Up", "Down", "Left", "Right"};
    std::printf("run %s %zu\nremaining %d\nnew %d\n", names[moves[0]], run, runs, fresh);
    return 0;
}

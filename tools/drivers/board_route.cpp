// Reads the maze board from a screenshot of the real window and plans the player's way.
// Usage: board_route SHOT.xwd exit|poison [PALETTE]
//   PALETTE names the --palette the game was started with (classic by default).
//   Prints "player X Y", "exit X Y", "trail N" (trail cells, the player's included), then the first
//   straight run of a shortest way to the exit or to the nearest poison pellet as "run DIR STEPS"
//   (DIR one of Up Down Left Right), "remaining RUNS", and "new N": cells of that run not yet trail.
//   Exits 5 when the shot shows no board at all, 3 when the board shows no single player (a pellet
//   may be passing over it), 4 when no way leads to the target, 6 when the picture is misplaced.
#include <cstdio>
#include <cstring>

#include "board_reading.h"

int main(int argc, char** argv) {
    const BoardPalette* palette = find_board_palette(argc == 4 ? argv[3] : "classic");
    if (argc < 3 || argc > 4 || (std::strcmp(argv[2], "exit") != 0 && std::strcmp(argv[2], "poison") != 0) ||
        !palette) {
        std::fprintf(stderr, "usage: board_route SHOT.xwd exit|poison [PALETTE]\n");
        return 2;
    }
    Image shot;
    if (!read_screenshot(argv[1], shot)) return 2;
    BoardView view;
    switch (read_board(shot, *palette, view)) {
        case BoardState::none:
            std::printf("no board\n");
            return 5;
        case BoardState::misplaced:
            std::printf("misplaced: scale %.4f %.4f at %.2f %.2f\n", view.found.scale_x, view.found.scale_y,
                        view.found.left, view.found.top);
            return 6;
        case BoardState::covered:
            std::printf("players %d unknown %d\n", view.players, view.unknown);
            return 3;
        case BoardState::readable:
            break;
    }
    std::printf("player %d %d\nexit %d %d\ntrail %d\n", view.player.x, view.player.y, view.exit.x, view.exit.y,
                view.trail);
    Run run;
    if (!plan_run(view, std::strcmp(argv[2], "poison") == 0, run)) {
        std::printf("no way\n");
        return 4;
    }
    std::printf("run %s %d\nremaining %d\nnew %d\n", RUN_KEYS[run.direction], run.steps, run.runs, run.fresh);
    return 0;
}

// Walks the player through the maze in the real window, as a person would: reads the board from a
// screenshot, holds the arrow key of the next straight run for as many steps, and checks every
// reading of the player's square against the run just held.
// Usage: window_walk WINDOW SHOT.xwd exit|poison [PALETTE [arrows|wasd]]
//   PALETTE names the --palette the game was started with (classic by default); wasd holds the
//   letters instead of the arrows (a game started with --wasd).
//   Screenshots of the X window WINDOW go to SHOT.xwd (xwd); keys go through xdotool. Ends when
//   the board goes away (the exit reached, or a life lost) and prints "runs N" and, walking to the
//   exit, "trail N": the trail cells the level-complete screen must count. Exits 1 with the reason
//   on stderr when the player moves otherwise than held, or the board stays unreadable.
#include <cstdio>
#include <cstring>
#include <string>

#include "live_window.h"

int main(int argc, char** argv) {
    const BoardPalette* palette = find_board_palette(argc >= 5 ? argv[4] : "classic");
    const std::string keys = argc >= 6 ? argv[5] : "arrows";
    if (argc < 4 || argc > 6 || (std::strcmp(argv[3], "exit") != 0 && std::strcmp(argv[3], "poison") != 0) ||
        !palette || (keys != "arrows" && keys != "wasd")) {
        std::fprintf(stderr, "usage: window_walk WINDOW SHOT.xwd exit|poison [PALETTE [arrows|wasd]]\n");
        return 2;
    }
    const WalkResult walk =
        walk_window(LiveWindow{argv[1], argv[2]}, std::strcmp(argv[3], "poison") == 0, *palette, keys == "wasd");
    if (!walk.ok) {
        std::fprintf(stderr, "window_walk: %s\n", walk.error.c_str());
        return 1;
    }
    std::printf("runs %d\n", walk.runs);
    if (walk.expected_trail >= 0) std::printf("trail %d\n", walk.expected_trail);
    return 0;
}

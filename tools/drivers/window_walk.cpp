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
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "board_reading.h"
#include "maze/game_state.h"

namespace {

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

void pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

int fail(const std::string& why) {
    std::fprintf(stderr, "window_walk: %s\n", why.c_str());
    return 1;
}

std::string cell_text(Cell c) { return std::to_string(c.x) + "," + std::to_string(c.y); }

}  // namespace

int main(int argc, char** argv) {
    const BoardPalette* palette = find_board_palette(argc >= 5 ? argv[4] : "classic");
    const std::string keys = argc >= 6 ? argv[5] : "arrows";
    if (argc < 4 || argc > 6 || (std::strcmp(argv[3], "exit") != 0 && std::strcmp(argv[3], "poison") != 0) ||
        !palette || (keys != "arrows" && keys != "wasd")) {
        std::fprintf(stderr, "usage: window_walk WINDOW SHOT.xwd exit|poison [PALETTE [arrows|wasd]]\n");
        return 2;
    }
    // Held for each step direction.
    static const char* const LETTERS[4] = {"w", "d", "s", "a"};
    const std::string window = argv[1], shot_path = argv[2];
    const bool to_poison = std::strcmp(argv[3], "poison") == 0;
    const std::string shoot = "xwd -silent -id " + window + " >'" + shot_path + "' 2>/dev/null";
    Run held;  // the run last held; steps 0 before the first
    Cell from{0, 0};
    int runs = 0, unreadable = 0, expected_trail = -1;
    for (;;) {
        Image shot;
        BoardView view;
        BoardState state = BoardState::none;
        if (run(shoot) && read_screenshot(shot_path, shot)) state = read_board(shot, *palette, view);
        if (state == BoardState::none) break;
        if (state == BoardState::misplaced)
            return fail("the board's picture does not fit the window (scale " + std::to_string(view.found.scale_x) +
                        " at " + std::to_string(view.found.left) + ")");
        Run next;
        if (state == BoardState::covered || !plan_run(view, to_poison, next)) {
            // A pellet over the player, or no way to a poison pellet for now: look again shortly.
            if (++unreadable > 300)
                return fail("the board stays unreadable (" + std::to_string(view.players) + " players)");
            pause(0.1);
            continue;
        }
        unreadable = 0;
        if (held.steps > 0) {
            const int dx = view.player.x - from.x, dy = view.player.y - from.y;
            const int along = dx * STEP_DX[held.direction] + dy * STEP_DY[held.direction];
            const int across = dx * STEP_DY[held.direction] - dy * STEP_DX[held.direction];
            if (across != 0 || along < 0 || along > held.steps + 2)
                return fail("the player went from " + cell_text(from) + " to " + cell_text(view.player) + " holding " +
                            RUN_KEYS[held.direction] + " for " + std::to_string(held.steps) + " steps");
        }
        if (!to_poison && next.runs == 1) expected_trail = view.trail + next.fresh;
        from = view.player;
        held = next;
        ++runs;
        const std::string key = keys == "wasd" ? LETTERS[next.direction] : RUN_KEYS[next.direction];
        if (!run("xdotool keydown " + key)) return fail("xdotool keydown failed");
        pause(next.steps * 0.1);
        if (!run("xdotool keyup " + key)) return fail("xdotool keyup failed");
    }
    std::printf("runs %d\n", runs);
    if (expected_trail >= 0) std::printf("trail %d\n", expected_trail);
    return 0;
}

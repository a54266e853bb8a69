/*
 * Drives the game by running xwd and xdotool as shell commands, and learns the outcome from
 * screenshots alone. walk_window repeats one cycle: take a shot, read the board, check where the
 * last key hold left the player, plan again from there and hold the next key. Each plan serves for
 * one run only, so a step too few or too many is made good by the next reading.
 */
#include "live_window.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "board_reading.h"
#include "screen_dump.h"

namespace {

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

std::string cell_text(Cell c) { return std::to_string(c.x) + "," + std::to_string(c.y); }

}  // namespace

bool shoot_window(const LiveWindow& window, Image& shot) {
    return run("xwd -silent -id " + window.id + " >'" + window.shot_path + "' 2>/dev/null") &&
           read_screenshot(window.shot_path, shot);
}

std::string window_text(const Image& shot) {
    const FoundScreen found = find_screen(shot);
    return found.located ? describe_screen(found.frame.data()) : std::string();
}

bool press_key(const std::string& key) { return run("xdotool key --delay 30 " + key); }

void pause_for(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

WalkResult walk_window(const LiveWindow& window, bool to_poison, const BoardPalette& palette, bool wasd) {
    static const char* const LETTERS[4] = {"w", "d", "s", "a"};
    WalkResult result;
    Run held;  // the run last held; steps 0 before the first
    Cell from{0, 0};
    // Counts failed readings in a row, as a good one sets it back to 0: 300 pauses of 0.1 s, about
    // 30 s besides the shots, are borne before the walk gives up.
    int unreadable = 0;
    for (;;) {
        Image shot;
        BoardView view;
        BoardState state = BoardState::none;
        if (shoot_window(window, shot)) state = read_board(shot, palette, view);
        // The walk's normal end: ok is set below, also when the first shot shows no board and runs
        // is still 0.
        if (state == BoardState::none) break;
        if (state == BoardState::misplaced) {
            result.error = "the board's picture does not fit the window (scale " + std::to_string(view.found.scale_x) +
                           " at " + std::to_string(view.found.left) + ")";
            return result;
        }
        Run next;
        if (state == BoardState::covered || !plan_run(view, to_poison, next)) {
            // A pellet over the player, or no way to a poison pellet for now: look again shortly.
            if (++unreadable > 300) {
                result.error = "the board stays unreadable (" + std::to_string(view.players) + " players)";
                return result;
            }
            pause_for(0.1);
            continue;
        }
        unreadable = 0;
        if (held.steps > 0) {
            const int dx = view.player.x - from.x, dy = view.player.y - from.y;
            // along measures the move in the held direction, across the drift sideways. After
            // holding direction (1, 0) for 5 steps, a move of (6, 0) gives along 6 and across 0
            // and passes, since up to 7 is allowed; a move of (5, 1) gives across -1 and fails.
            const int along = dx * STEP_DX[held.direction] + dy * STEP_DY[held.direction];
            const int across = dx * STEP_DY[held.direction] - dy * STEP_DX[held.direction];
            if (across != 0 || along < 0 || along > held.steps + 2) {
                result.error = "the player went from " + cell_text(from) + " to " + cell_text(view.player) +
                               " holding " + RUN_KEYS[held.direction] + " for " + std::to_string(held.steps) + " steps";
                return result;
            }
        }
        // Set again whenever the plan is a single run, so if that run falls short the count is
        // taken afresh from the new reading.
        if (!to_poison && next.runs == 1) result.expected_trail = view.trail + next.fresh;
        from = view.player;
        held = next;
        ++result.runs;
        const std::string key = wasd ? LETTERS[next.direction] : RUN_KEYS[next.direction];
        if (!run("xdotool keydown " + key)) {
            result.error = "xdotool keydown failed";
            return result;
        }
        pause_for(next.steps * 0.1);
        if (!run("xdotool keyup " + key)) {
            result.error = "xdotool keyup failed";
            return result;
        }
    }
    result.ok = true;
    return result;
}

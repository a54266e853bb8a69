#include "play/play_level.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/colors.h"
#include "base/key_waits.h"
#include "base/keys.h"
#include "base/options.h"
#include "base/settings.h"
#include "base/text.h"
#include "maze/daily_seeding.h"
#include "maze/game_checksum.h"
#include "maze/game_state.h"
#include "platform/platform.h"
#include "play/board.h"
#include "play/board_palette.h"
#include "play/pellets.h"

std::string leave_question = DEFAULT_LEAVE_QUESTION;

namespace {

constexpr double STEP_SECONDS = 0.1;
constexpr int QUESTION_ROW = 72;

// A daily game is one try a day: Esc asks before it ends the game, and No plays on with the
// countdown still running, as after P.
int leave_confirmed() {
    drain_keys();
    sys_set_colors(COLOR_YELLOW, COLOR_BLACK);
    print_centered(QUESTION_ROW, leave_question);
    int leave = -1;
    while (leave < 0) {
        const std::string key = next_key();
        if (key == "y" || key == "Y") leave = 1;
        if (key == "n" || key == "N") leave = 0;
        // A replay that stops answers every key wait as Esc: it leaves, as it would have.
        if (sys_replay_stopping()) leave = 1;
    }
    sys_set_colors(COLOR_WHITE, COLOR_BLACK);
    sys_locate(QUESTION_ROW, 1);
    sys_print_blanks(TEXT_COLUMNS);
    return leave;
}

struct Player {
    uint8_t x, y;
};

void draw_player(const Player& p) {
    const int px = cell_left(p.x), py = cell_top(p.y);
    sys_fill_box(px, py, px + 4, py + 4, board_palette.player);
    sys_fill_box(px + 1, py + 1, px + 3, py + 3, board_palette.corridor);
}

// With --wasd a letter counts as the arrow it stands for; without, letters are not even looked at.
bool direction_held(int arrow, int letter) { return sys_key_held(arrow) || (options.wasd && sys_key_held(letter)); }

// Left over Right, Up over Down; a horizontal key, even a blocked one, suppresses the vertical ones.
int held_direction() {
    if (direction_held(SC_LEFT, SC_A)) return DIRECTION_LEFT;
    if (direction_held(SC_RIGHT, SC_D)) return DIRECTION_RIGHT;
    if (direction_held(SC_UP, SC_W)) return DIRECTION_UP;
    if (direction_held(SC_DOWN, SC_S)) return DIRECTION_DOWN;
    return -1;
}

void movement_step(Player& p, bool& redraw) {
    const Player saved = p;
    const int direction = held_direction();
    const int x = p.x + (direction < 0 ? 0 : STEP_DX[direction]);
    const int y = p.y + (direction < 0 ? 0 : STEP_DY[direction]);
    // Standing still is a step onto the same cell: the player is drawn again.
    if (on_board(x, y) && maze_cell(game.grid, x, y) != CELL_WALL) {
        p = Player{static_cast<uint8_t>(x), static_cast<uint8_t>(y)};
        // The square left behind becomes trail, ring and all: the player may have a colour of its own.
        fill_cell(saved.x, saved.y, board_palette.trail);
        redraw = true;
    }
    move_pellets();
}

// R whole seconds left, as "M : SS"; 0 : 00 once time is up.
void print_countdown(double remaining) {
    int r = std::max(0, static_cast<int>(std::floor(remaining)));
    char text[24];
    std::snprintf(text, sizeof text, "%d : %02d", r / 60, r % 60);
    sys_set_colors(COLOR_WHITE, COLOR_BLACK);
    print_centered(74, text);
}

void lose_life() {
    game.died = 1;
    --game.lives;
    game.clean_run = 0;
}

}  // namespace

void play_level() {
    sys_clear_screen();
    draw_board();
    draw_arrow(game.entrance_x, game.entrance_y, board_palette.entrance);
    draw_arrow(game.exit_x, game.exit_y, board_palette.exit);

    Player player{game.entrance_x, game.entrance_y};
    game.exit_reached = 0;
    game.died = 0;
    bool redraw = true;
    const double start = sys_clock();
    double last_step = sys_clock();
    const double limit = attempt_limit_seconds;

    do {
        if (redraw) {
            draw_player(player);
            maze_cell(game.grid, player.x, player.y) = CELL_TRAIL;
            redraw = false;
        }
        if (player.x == game.exit_x && player.y == game.exit_y) game.exit_reached = 1;
        check_hits();
        if (game.died == 0 && sys_clock() - start >= limit) lose_life();
        if (game.exit_reached == 0 && game.died == 0 && sys_clock() - last_step >= STEP_SECONDS) {
            movement_step(player, redraw);
            last_step = sys_clock();
            sys_checkpoint(game_checksum(player.x, player.y));
        }
        const double elapsed = sys_clock() - start;
        print_countdown(limit - elapsed);
        if (sys_key_held(SC_ESCAPE))
            game.quit = daily_seeding.on ? leave_confirmed() : 1;
        else if (sys_replay_stopping())
            game.quit = 1;
        if (sys_key_held(SC_P)) sys_wait_any_key();
        // Don't hog the CPU: nothing can change before the next step, the next second of the
        // countdown or the time limit, unless a key event wakes us first. After a step the next
        // pass must draw the player first, or the rest would show the trail without its head.
        if (!redraw && game.exit_reached == 0 && game.died == 0 && game.quit == 0) {
            const double next_second = start + limit - std::floor(limit - elapsed);
            sys_idle_until(std::min({last_step + STEP_SECONDS, next_second, start + limit}));
        }
    } while (game.exit_reached == 0 && game.died == 0 && game.quit == 0);
    drain_keys();
}

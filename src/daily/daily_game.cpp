#include "daily/daily_game.h"

#include <string>

#include "base/colors.h"
#include "base/key_waits.h"
#include "base/keys.h"
#include "base/options.h"
#include "base/text.h"
#include "daily/board_name_screen.h"
#include "daily/daily_config.h"
#include "daily/daily_server.h"
#include "daily/kept_runs.h"
#include "flow/run_game.h"
#include "maze/daily_seeding.h"
#include "platform/platform.h"
#include "scores/score_paths.h"

namespace {

constexpr const char* WAIT_HINT = "Esc stops waiting.";

void daily_heading() {
    sys_clear_screen();
    sys_set_colors(COLOR_CYAN, COLOR_BLACK);
    print_centered(30, "T H E   D A I L Y   M A Z E");
    sys_set_colors(COLOR_WHITE, COLOR_BLACK);
}

// One line in white at `row`, cut to the screen's width.
void say(int row, const std::string& line, uint32_t color = COLOR_WHITE) {
    sys_set_colors(color, COLOR_BLACK);
    print_centered(row, line.substr(0, TEXT_COLUMNS));
}

std::string upper_first(std::string line) {
    if (!line.empty() && line[0] >= 'a' && line[0] <= 'z') line[0] = static_cast<char>(line[0] - 'a' + 'A');
    return line;
}

// The daily maze cannot be had: say why, and offer the player's own game instead.
void offer_normal_game(const std::string& why) {
    daily_heading();
    say(36, upper_first(why), COLOR_YELLOW);
    say(40, "Press Enter for a normal game, or Esc for the title.");
    for (;;) {
        const std::string key = next_key();
        if (key == KEY_ENTER) return run_game();
        if (key == KEY_ESC) return;
    }
}

// Before the game: whether it counts.
void ticket_screen(const DailyTicket& ticket) {
    daily_heading();
    say(34, "The maze of " + ticket.date + ", the same for every player.");
    if (ticket.ranked)
        say(37, "This is your ranked run of the day: it goes on the board when the game ends.", COLOR_GREEN);
    else
        say(37, "A practice run: today's ranked run is played already, so this one is not ranked.", COLOR_YELLOW);
    say(41, "Press Enter to start.");
    wait_for_enter();
}

void result_screen(const std::string& server, const DailyTicket& ticket) {
    daily_heading();
    say(34, "Sending the run to the server...");
    say(38, WAIT_HINT);
    const std::string recording = score_directory() + SYS_PATH_SEPARATOR + LAST_GAME_FILE_NAME;
    const DailyConfig config = load_daily_config();
    const auto token = config.tokens.find(server);
    RunResult result;
    const ServerOutcome outcome =
        send_run(server, token == config.tokens.end() ? "" : token->second, ticket.id, recording, result);
    daily_heading();
    if (outcome.reply == ServerReply::done) {
        say(34, "Your run is on the server: " + run_result_line(result), result.ranked ? COLOR_GREEN : COLOR_YELLOW);
        if (!ticket.ranked || !result.ranked) say(36, "Practice runs are not ranked; the next day brings a new maze.");
        if (!result.board_url.empty()) say(38, "The day's board: " + result.board_url);
    } else if (outcome.reply == ServerReply::refused) {
        say(34, "The server did not rank the run:", COLOR_YELLOW);
        say(36, upper_first(outcome.line));
    } else {
        say(34, "The run could not be sent: " + outcome.line, COLOR_YELLOW);
        if (keep_run(recording, server, ticket))
            say(36, "It is kept and goes to the server at the next start.");
        else
            say(36, "It could not be kept either: the score folder cannot be written.", COLOR_RED);
    }
    say(42, "Press Enter to continue...");
    wait_for_enter();
}

}  // namespace

void daily_game() {
    DailyConfig config = load_daily_config();
    // The page plays against the server that served it, unless told otherwise.
    if (config.server.empty()) config.server = sys_home_server();
    if (config.server.empty())
        return offer_normal_game("No daily server is known: start the game once with --server URL.");
    if (config.board_name.empty()) {
        config.board_name = board_name_screen("");
        if (config.board_name.empty()) return;
        save_daily_config(config);
    }
    const std::string server = config.server;
    daily_heading();
    say(34, "Asking " + server + " for today's maze...");
    say(38, WAIT_HINT);
    std::string& token = config.tokens[server];
    DailyTicket ticket;
    ServerOutcome taken{ServerReply::refused, "", 401};
    // A server that no longer knows the token (its data started afresh) gets a new player, once.
    for (int tries = 0; tries < 2 && taken.reply != ServerReply::done && taken.status == 401; ++tries) {
        if (token.empty() || tries > 0) {
            token.clear();
            const ServerOutcome joined = register_player(server, config.board_name, token);
            if (joined.reply != ServerReply::done) return offer_normal_game("No daily maze today: " + joined.line);
            save_daily_config(config);
        }
        taken = take_ticket(server, token, ticket);
    }
    if (taken.reply != ServerReply::done) return offer_normal_game("No daily maze today: " + taken.line);
    ticket_screen(ticket);
    begin_daily_seeding(ticket.seed, ticket.has_nonce, ticket.nonce);
    run_game();
    result_screen(server, ticket);
}

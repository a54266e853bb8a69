#include "daily/daily_game.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/colors.h"
#include "base/key_waits.h"
#include "base/keys.h"
#include "base/options.h"
#include "base/text.h"
#include "daily/board_name_screen.h"
#include "daily/board_screen.h"
#include "daily/daily_config.h"
#include "daily/daily_screen.h"
#include "daily/daily_server.h"
#include "daily/kept_runs.h"
#include "flow/game_over_screen.h"
#include "flow/level_intro_screen.h"
#include "flow/run_game.h"
#include "maze/daily_seeding.h"
#include "maze/game_state.h"
#include "platform/platform.h"
#include "play/play_level.h"
#include "scores/name_entry.h"
#include "scores/score_paths.h"

namespace {

constexpr const char* WAIT_HINT = "Esc stops waiting.";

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

// Before anything is spent: Enter takes the day's ticket and starts the game, Esc goes back.
bool start_screen() {
    daily_heading();
    say(34, "Today's maze, the same for every player.");
    say(37, "Your first daily game of the day is your ranked run: it goes on the board however it ends.", COLOR_GREEN);
    say(41, "Press Enter to start, or Esc for the title.");
    for (;;) {
        const std::string key = next_key();
        if (key == KEY_ENTER) return true;
        if (key == KEY_ESC) return false;
    }
}

// The day's ticket, joining the server first when it knows no token of ours.
ServerOutcome take_days_ticket(DailyConfig& config, DailyTicket& ticket) {
    const std::string server = config.server;
    daily_heading();
    say(34, "Asking " + server + " for today's maze...");
    say(38, WAIT_HINT);
    std::string& token = config.tokens[server];
    ServerOutcome taken{ServerReply::refused, "", 401};
    // A server that no longer knows the token (its data started afresh) gets a new player, once.
    for (int tries = 0; tries < 2 && taken.reply != ServerReply::done && taken.status == 401; ++tries) {
        if (token.empty() || tries > 0) {
            token.clear();
            const ServerOutcome joined = register_player(server, config.board_name, token);
            if (joined.reply != ServerReply::done) return joined;
            save_daily_config(config);
        }
        taken = take_ticket(server, token, ticket);
    }
    return taken;
}

// The high-score table's entry starts from the name on the board: one name, still editable.
void daily_game_over(const std::string& board_name) {
    std::memset(last_name, 0, sizeof last_name);
    std::memcpy(last_name, board_name.data(), std::min(board_name.size(), sizeof last_name));
    game_over_screen();
}

// Sends the run (from its kept copy, or the last game's file when none could be kept) and says
// what came of it; T tries again at once when the server could not take it. What it does follows
// what it reads, never whether a write worked: a replay writes nothing and must do the same.
void result_screen(const std::string& server, const DailyTicket& ticket, const std::string& kept_path) {
    const std::string recording = score_directory() + SYS_PATH_SEPARATOR + LAST_GAME_FILE_NAME;
    const std::string kept = sys_file_length(kept_path) > 0 ? kept_path : "";
    for (;;) {
        daily_heading();
        say(34, "Sending the run to the server...");
        say(38, WAIT_HINT);
        RunResult result;
        ServerOutcome outcome;
        if (kept.empty()) {
            const DailyConfig config = load_daily_config();
            const auto token = config.tokens.find(server);
            outcome = send_run(server, token == config.tokens.end() ? "" : token->second, ticket.id, recording, result);
        } else {
            outcome = send_kept_run(kept, result);
        }
        daily_heading();
        // Lines two rows apart, or one more where the one above wrapped.
        int row = 32;
        const auto next = [&row](const std::string& line, uint32_t color = COLOR_WHITE) {
            row = say(row + 2, line, color) - 1;
        };
        const bool settled = outcome.reply == ServerReply::done || outcome.judged || !outcome.again;
        if (outcome.reply == ServerReply::done) {
            next("Your run is on the server: " + run_result_line(result), result.ranked ? COLOR_GREEN : COLOR_YELLOW);
            if (!ticket.ranked || !result.ranked) next("Practice runs are not ranked; the next day brings a new maze.");
            if (!result.board_url.empty()) next("The day's board: " + result.board_url);
        } else if (outcome.judged) {
            next("The server did not rank the run:", COLOR_YELLOW);
            next(upper_first(outcome.line) + ".");
        } else if (!outcome.again) {
            next("The server will never take the run: " + outcome.line + ".", COLOR_YELLOW);
            next("It stays kept here, but is not sent again on its own.");
        } else {
            next((outcome.reply == ServerReply::refused ? "The server could not take the run: "
                                                        : "The run could not be sent: ") +
                     outcome.line + ".",
                 COLOR_YELLOW);
            if (!kept.empty())
                next("It is kept and goes to the server at the next start.");
            else
                next("It could not be kept: the score folder cannot be written.", COLOR_RED);
        }
        const bool again = !settled && !kept.empty();
        say(42, again ? "Press T to try again now, or Enter to continue." : "Press Enter to continue...");
        drain_keys();
        for (;;) {
            const std::string key = next_key();
            if (key == KEY_ENTER || key == KEY_ESC) return;
            if (again && (key == "t" || key == "T")) break;
        }
    }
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
    if (!start_screen()) return;
    DailyTicket ticket;
    const ServerOutcome taken = take_days_ticket(config, ticket);
    if (taken.reply != ServerReply::done) return offer_normal_game("No daily maze today: " + taken.line);
    const std::string server = config.server;
    // From here the run is the day's: kept however the game ends, and sent from where it is kept.
    const std::string kept = begin_kept_run(server, ticket);
    sys_keep_game_if_stopped(kept);
    leave_question = ticket.ranked ? "Leave the ranked run? It goes on the board as it stands. Y/N"
                                   : "Leave the practice run? It is sent as it stands. Y/N";
    level_intro_note = ticket.ranked
                           ? "This is your ranked run of the day: it goes on the board when the game ends."
                           : "A practice run: today's ranked run is played already, so this one is not ranked.";
    begin_daily_seeding(ticket.seed, ticket.has_nonce, ticket.nonce);
    run_game();
    const std::string recording = score_directory() + SYS_PATH_SEPARATOR + LAST_GAME_FILE_NAME;
    keep_recording(recording, kept);
    sys_keep_game_if_stopped("");
    if (game.quit == 0) daily_game_over(config.board_name);
    result_screen(server, ticket, kept);
    board_screen(ticket.date, ticket.ranked);
}

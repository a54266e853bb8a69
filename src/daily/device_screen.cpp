/*
 * Lets one player be shared between devices, on a screen driven by the loop in device_screen. Each
 * redraw with a known server goes through show_code, which asks that server for a code if this
 * device has a player. E reads a code with typed_code and trades it for a token; F has the server
 * forget the token before it is dropped here. Both then save the config and leave their message in
 * said, which the next redraw prints.
 */
#include "daily/device_screen.h"

#include <string>

#include "base/colors.h"
#include "base/key_waits.h"
#include "base/keys.h"
#include "base/text.h"
#include "daily/daily_config.h"
#include "daily/daily_server.h"
#include "platform/platform.h"

namespace {

constexpr std::string_view HEADING = "O N E   P L A Y E R   O N   E V E R Y   D E V I C E";
constexpr int CODE_ROW = 36;
constexpr std::size_t CODE_TYPED = 9;  // ABCD-EFGH

// Blanks the whole row before writing, so a shorter line leaves nothing of a longer one behind.
// Text past TEXT_COLUMNS is cut, and an empty line just clears the row.
void say(int row, const std::string& line, uint32_t color = COLOR_WHITE) {
    sys_set_colors(color, COLOR_BLACK);
    print_centered(row, std::string(TEXT_COLUMNS, ' '));
    print_centered(row, line.substr(0, TEXT_COLUMNS));
}

void frame() {
    sys_clear_screen();
    sys_set_colors(COLOR_MAGENTA, COLOR_BLACK);
    print_centered(18, HEADING);
    sys_set_colors(COLOR_BLUE, COLOR_BLACK);
    print_centered(19, std::string(60, '\xC4'));
    print_centered(50, std::string(60, '\xC4'));
}

void footer(bool has_player) {
    sys_set_colors(COLOR_CYAN, COLOR_BLACK);
    print_centered(53, "E  enter the code another device shows");
    if (has_player) print_centered(55, "F  forget the player on this device");
    print_centered(57, "ESC back");
}

// What the player types as the code: letters, digits and the dash; "" when Esc leaves it.
std::string typed_code() {
    std::string code;
    say(CODE_ROW - 3, "Type the code the other device shows, then press Enter:");
    sys_text_entry(true, "");
    for (;;) {
        // The unsigned subtraction cannot wrap, because the size test below stops the code at
        // CODE_TYPED. After ABC the row shows ABC and six underscores.
        say(CODE_ROW, code + std::string(CODE_TYPED - code.size(), '_'), COLOR_YELLOW);
        const std::string key = upper_case(next_key());
        // A key whose name is longer than one character gives 0 here, which fails the range tests
        // below, so it never lands in the code.
        const char c = key.size() == 1 ? key[0] : 0;
        if (key == KEY_ESC) {
            code.clear();
            break;
        }
        // Enter takes whatever is there, even a short code; with nothing typed the result is "",
        // the same as Esc.
        if (key == KEY_ENTER) break;
        if ((key == KEY_BACKSPACE || key == KEY_LEFT) && !code.empty()) code.pop_back();
        if (((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-') && code.size() < CODE_TYPED) code += c;
    }
    sys_text_entry(false, code);
    return code;
}

// The code for another device, or why there is none.
void show_code(const std::string& server, const std::string& token) {
    if (token.empty()) {
        say(33, "This device has no player yet: play the daily maze (D on the title) once,");
        say(35, "or enter the code another device of yours shows.");
        return;
    }
    say(33, "Asking " + server + " for a code...");
    std::string code;
    uint64_t minutes = 0;
    const ServerOutcome asked = ask_device_code(server, token, code, minutes);
    if (asked.reply != ServerReply::done) return say(33, "No code: " + asked.line, COLOR_YELLOW);
    say(33, "On your other device, open the options, press D, then E, and type:");
    say(CODE_ROW, code, COLOR_YELLOW);
    say(39, "It works once, within " + std::to_string(minutes) + " minutes.");
}

}  // namespace

void device_screen() {
    DailyConfig config = load_daily_config();
    if (config.server.empty()) config.server = sys_home_server();
    const std::string server = config.server;
    bool draw = true;
    std::string said;
    uint32_t said_color = COLOR_WHITE;
    for (;;) {
        // Looked up again on each pass: E and F change the map, and after an erase the old
        // iterator must not be used.
        const auto token = config.tokens.find(server);
        const bool has_player = !server.empty() && token != config.tokens.end() && !token->second.empty();
        // A redraw asks the server for a code again, so keys that do nothing must leave draw
        // false.
        if (draw) {
            frame();
            if (server.empty())
                say(33, "No daily server is known: start the game once with --server URL.", COLOR_YELLOW);
            else
                show_code(server, has_player ? token->second : "");
            if (!server.empty()) footer(has_player);
            if (!said.empty()) say(45, said, said_color);
            draw = false;
        }
        const std::string key = upper_case(next_key());
        if (key == KEY_ESC) return;
        if (server.empty()) continue;
        if (key == "E") {
            frame();
            const std::string code = typed_code();
            // Set before the empty check, since typing has already replaced the screen even when
            // the player backs out.
            draw = true;
            said.clear();
            if (code.empty()) continue;
            say(40, "Asking " + server + "...");
            // The new token lands in a string of its own, so a refused code leaves the player in
            // config as it was.
            std::string joined, name;
            const ServerOutcome outcome = join_with_code(server, code, joined, name);
            if (outcome.reply != ServerReply::done) {
                said = "The code was not taken: " + outcome.line;
                said_color = COLOR_YELLOW;
                continue;
            }
            config.tokens[server] = joined;
            config.board_name = name;
            const bool kept = save_daily_config(config);
            said =
                kept ? "This device now plays as " + name + "." : "The player cannot be kept: " + daily_config_path();
            said_color = kept ? COLOR_GREEN : COLOR_RED;
        } else if (key == "F" && has_player) {
            say(45, "Forget the player on this device (y/n?)", COLOR_YELLOW);
            if (upper_case(next_key()) != KEY_Y) {
                // Only the question is wiped. With draw still false, the code on the screen stays
                // and no new one is asked for.
                say(45, "");
                continue;
            }
            const ServerOutcome outcome = forget_token(server, token->second);
            draw = true;
            // A token the server still takes must not be dropped here: it would go on working unseen.
            if (outcome.reply != ServerReply::done && outcome.status != 401) {
                said = "Not forgotten: " + outcome.line;
                said_color = COLOR_YELLOW;
                continue;
            }
            // Reached when the server forgot the token or answered 401, the HTTP status for
            // credentials it does not accept. From here the iterator named token is invalid.
            config.tokens.erase(server);
            const bool kept = save_daily_config(config);
            said = kept ? "Forgotten: this device has no player now." : "Not kept: " + daily_config_path();
            said_color = kept ? COLOR_GREEN : COLOR_RED;
        }
    }
}

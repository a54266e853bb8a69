#pragma once
// The daily maze's server as the game asks it: a player, a ticket, a run. Every answer is checked
// here, at its edge, before the game uses any of it.
#include <cstdint>
#include <string>
#include <vector>

// How a request came out: answered as hoped, refused by the server (its words in `line`), or not
// answered at all (no network, server down, busy, rate limit): worth trying again later.
enum class ServerReply { done, refused, unreachable };

struct ServerOutcome {
    ServerReply reply = ServerReply::unreachable;
    std::string line;      // one line for the player; "" when done
    int status = 0;        // the HTTP status, 0 when none came
    bool judged = false;   // an upload the server took or refused for what it holds: a kept run may go
    bool stopped = false;  // the player stopped waiting (Esc)
    bool again = true;     // false: the server will never take this upload (too large): not sent on its own again
};

struct DailyTicket {
    std::string id;    // letters, digits, '-' and '_' only: it names a file and goes in a URL
    std::string date;  // YYYY-MM-DD
    uint64_t seed = 0;
    bool ranked = false;
    bool has_nonce = false;  // the ticket's own: it seeds the game's random source
    uint64_t nonce = 0;
};

struct RunResult {
    bool ranked = false;
    bool has_rank = false;
    uint64_t rank = 0;
    uint64_t score = 0;
    std::string board_url;  // the day's board, absolute
};

// A new player named `name` on the board; its token on success.
ServerOutcome register_player(const std::string& server, const std::string& name, std::string& token);
// The day's ticket for the player.
ServerOutcome take_ticket(const std::string& server, const std::string& token, DailyTicket& ticket);
// Sends the recording at `path` for the ticket.
ServerOutcome send_run(const std::string& server, const std::string& token, const std::string& ticket_id,
                       const std::string& path, RunResult& result);
// True for a ticket id safe in a file name and a query string.
bool ticket_id_is_safe(const std::string& id);

// One line of a day's board, as the board screen shows it.
struct PlaceLine {
    uint64_t rank = 0;
    std::string name;  // printable ASCII, at most 20 characters
    std::string tag;   // what tells two players of one name apart, when the server gives it; at most 6
    uint64_t score = 0;
    uint64_t level = 0;
};

// A day's board as /api/places tells it: the top ten, and the player's own place and days.
struct DayPlaces {
    std::string date, today;  // YYYY-MM-DD
    uint64_t closes_in = 0;   // seconds until today's maze gives way to the next
    uint64_t of = 0;          // ranked runs that day
    std::vector<PlaceLine> top;
    bool has_player = false;  // the token was sent and known
    uint64_t streak = 0, best_streak = 0, days = 0;
    bool has_me = false;  // the player's ranked run that day
    PlaceLine me;
    std::string me_recording;  // "/api/runs/N.krec"
    bool has_best = false;
    PlaceLine best;
    std::string best_date;
};

// The date's board; with a token, the player's own place and days too ("" date: today).
ServerOutcome fetch_places(const std::string& server, const std::string& token, const std::string& date,
                           DayPlaces& places);

// A one-time code ("ABCD-EFGH") with which another device becomes this player, for `minutes`.
ServerOutcome ask_device_code(const std::string& server, const std::string& token, std::string& code,
                              uint64_t& minutes);
// This device becomes the player of another device's code: a token of its own, and the player's name.
ServerOutcome join_with_code(const std::string& server, const std::string& code, std::string& token, std::string& name);
// The server forgets this device's token: it stops working.
ServerOutcome forget_token(const std::string& server, const std::string& token);

#pragma once
// The daily maze's server as the game asks it: a player, a ticket, a run. Every answer is checked
// here, at its edge, before the game uses any of it.
#include <cstdint>
#include <string>

// How a request came out: answered as hoped, refused by the server (its words in `line`), or not
// answered at all (no network, server down, busy, rate limit): worth trying again later.
enum class ServerReply { done, refused, unreachable };

struct ServerOutcome {
    ServerReply reply = ServerReply::unreachable;
    std::string line;  // one line for the player; "" when done
    int status = 0;    // the HTTP status, 0 when none came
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

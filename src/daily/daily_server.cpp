/*
 * Speaks to the daily server over HTTP: one function per request, each turning the answer into a
 * ServerOutcome. They share a pattern: build the request, compare the status with the one success
 * code expected, pass anything else to failure, then check each field before use. Results are
 * gathered in locals and copied out only at the end, so a caller's ticket, token or places stay as
 * they were on failure. The server's text passes through one_line before it is shown.
 */
#include "daily/daily_server.h"

#include <charconv>

#include "base/json.h"
#include "daily/player_token.h"
#include "platform/platform.h"

namespace {

constexpr std::size_t MAX_LINE = 400;

// Trailing slashes go first, because each path passed in starts with its own.
std::string url(const std::string& server, const std::string& path) {
    std::string base = server;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + path;
}

// The server's words, kept to one printable line.
std::string one_line(std::string_view text) {
    // Each byte outside 32 to 126 becomes a space, so line breaks cannot split the line; a
    // two-byte UTF-8 letter turns into two spaces.
    std::string line;
    for (char c : text) {
        if (line.size() >= MAX_LINE) break;
        line += (c >= 32 && c < 127) ? c : ' ';
    }
    return line;
}

// Null when the answer is not JSON, which no reader below takes.
JsonDocument answer_json(const HttpAnswer& answer) {
    JsonDocument json;
    json_parse(answer.body, json);
    return json;
}

// What an answer that is not a success says: refused in the server's words, or worth another try.
ServerOutcome failure_words(const HttpAnswer& answer) {
    // Status 0 means there was no HTTP answer, and the body then holds the reason. It is compared
    // before one_line could alter it.
    if (answer.status == 0) {
        ServerOutcome none{ServerReply::unreachable, one_line(answer.body)};
        none.stopped = answer.body == SYS_HTTP_STOPPED;
        return none;
    }
    // Handled ahead of the other 4xx codes: a busy server is a reason to wait, not a refusal.
    if (answer.status == 429)
        return {ServerReply::unreachable,
                "the server is busy" + (answer.retry_after > 0
                                            ? ": try again in " + std::to_string(answer.retry_after) + " s"
                                            : std::string())};
    const JsonDocument json = answer_json(answer);
    // The server's own words when it gives them (its store failing says so, in a 503).
    const auto words = [&json](std::string line) {
        // The caller's wording stands unless the answer carries an "error" text.
        if (std::string error; json_get(json, "error", error)) line = one_line(error);
        return line;
    };
    // Also catches a 2xx or 3xx that was not the expected code, so only 400 to 499, without 429,
    // counts as a refusal.
    if (answer.status >= 500 || answer.status < 400)
        return {ServerReply::unreachable,
                words("the server did not answer (status " + std::to_string(answer.status) + ")")};
    ServerOutcome refused{ServerReply::refused,
                          words("the server refused (status " + std::to_string(answer.status) + ")")};
    // Only the server's word: a server that does not say has not judged the run.
    json_get(json, "judged", refused.judged);
    json_get(json, "again", refused.again);
    return refused;
}

// Adds the status on every path: callers look for 401 to tell an unknown token from other
// failures.
ServerOutcome failure(const HttpAnswer& answer) {
    ServerOutcome outcome = failure_words(answer);
    outcome.status = answer.status;
    return outcome;
}

// For an answer with the right status whose content fails the checks. It counts as unreachable,
// not as the server's refusal.
const ServerOutcome UNREADABLE{ServerReply::unreachable, "the server's answer cannot be read"};

// A 64-bit number written in decimal digits and nothing else.
bool decimal_u64(const std::string& digits, uint64_t& out) {
    // from_chars takes no leading space or sign and reports overflow, so 18446744073709551616
    // fails; the end check turns away "12x".
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
    return error == std::errc() && end == digits.data() + digits.size();
}

// Checks the shape only: digits with dashes at positions 4 and 7. The fixed cuts in date_after
// rely on it.
bool is_date(const std::string& date) {
    if (date.size() != 10 || date[4] != '-' || date[7] != '-') return false;
    for (std::size_t i = 0; i < date.size(); ++i)
        if (i != 4 && i != 7 && !std::isdigit(static_cast<unsigned char>(date[i]))) return false;
    return true;
}

// An empty token is for calls made before there is a player. The mask is given by the two calls
// whose answers carry a player token.
HttpAnswer post_json(const std::string& address, const std::string& token, const std::string& body,
                     SysSecretMask answer_mask = nullptr) {
    HttpRequest request;
    request.method = "POST";
    request.url = address;
    request.bearer = token;
    request.content_type = "application/json";
    request.body = body;
    request.answer_mask = answer_mask;
    return sys_http(request);
}

}  // namespace

// send_run puts the id into the query unescaped, so only characters without a meaning there may
// pass. The cast matters because isalnum is undefined for negative values.
bool ticket_id_is_safe(const std::string& id) {
    if (id.empty() || id.size() > 64) return false;
    for (char c : id)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
    return true;
}

ServerOutcome register_player(const std::string& server, const std::string& name, std::string& token) {
    const HttpAnswer answer =
        post_json(url(server, "/api/players"), "", json_object({{"name", json_quote(name)}}), mask_player_answer);
    if (answer.status != 201) return failure(answer);
    std::string player;
    // A token that load_daily_config would drop is refused here already, by the same
    // is_player_token test.
    if (!json_get(answer_json(answer), "player", player) || !is_player_token(player)) return UNREADABLE;
    token = player;
    return {ServerReply::done, ""};
}

ServerOutcome take_ticket(const std::string& server, const std::string& token, DailyTicket& ticket) {
    const HttpAnswer answer = post_json(url(server, "/api/daily/ticket"), token, "");
    if (answer.status != 201) return failure(answer);
    const JsonDocument json = answer_json(answer);
    DailyTicket got;
    std::string seed;
    // All four fields are required; the seed comes as a string and is converted below.
    if (!json_get(json, "ticket", got.id) || !json_get(json, "date", got.date) || !json_get(json, "seed", seed) ||
        !json_get(json, "ranked", got.ranked))
        return UNREADABLE;
    if (!decimal_u64(seed, got.seed) || !ticket_id_is_safe(got.id) || !is_date(got.date)) return UNREADABLE;
    // A server without nonces gives none; one that gives a bad one is not believed.
    if (json_find(json, "nonce")) {
        std::string nonce;
        if (!json_get(json, "nonce", nonce) || !decimal_u64(nonce, got.nonce)) return UNREADABLE;
        got.has_nonce = true;
    }
    ticket = got;
    return {ServerReply::done, ""};
}

ServerOutcome send_run(const std::string& server, const std::string& token, const std::string& ticket_id,
                       const std::string& path, RunResult& result) {
    // Tested again although take_ticket did so, because the id may come from a kept run. Nothing
    // has been sent at this point.
    if (!ticket_id_is_safe(ticket_id)) return {ServerReply::refused, "the ticket kept with the run is damaged"};
    HttpRequest request;
    request.method = "POST";
    request.url = url(server, "/api/runs?ticket=" + ticket_id);
    request.bearer = token;
    request.content_type = "application/octet-stream";
    // The body is named by its path, so the recording is not loaded here.
    request.body_path = path;
    const HttpAnswer answer = sys_http(request);
    if (answer.status != 201) return failure(answer);
    const JsonDocument json = answer_json(answer);
    if (!json.IsObject()) return UNREADABLE;
    RunResult got;
    // The 201 already says the run was taken, so a missing rank or score does not turn the result
    // into a failure.
    json_get(json, "ranked", got.ranked);
    got.has_rank = json_get(json, "rank", got.rank);
    json_get(json, "score", got.score);
    // Only a path on the same server: the game shows it, and nothing else.
    if (std::string board; json_get(json, "board", board) && board.size() < MAX_LINE && board.rfind("/", 0) == 0)
        got.board_url = url(server, one_line(board));
    result = got;
    ServerOutcome taken{ServerReply::done, ""};
    // Success does not pass through failure, so the status and the verdict are set by hand.
    taken.status = answer.status;
    taken.judged = true;
    return taken;
}

namespace {

// A board line from the server: the name must be what the name entry could have typed.
bool read_place(const JsonValue& json, PlaceLine& out) {
    if (!json_get(json, "rank", out.rank) || !json_get(json, "score", out.score) || !json_get(json, "level", out.level))
        return false;
    // A line without a name is accepted and leaves it empty; one with a bad name is refused.
    if (!json_find(json, "name")) return true;
    std::string name, tag;
    if (!json_get(json, "name", name) || name.size() > 20) return false;
    out.name = one_line(name);
    // A tag that is missing or too long is left out without losing the line.
    if (json_get(json, "tag", tag) && tag.size() <= 6) out.tag = one_line(tag);
    return true;
}

bool is_run_path(const std::string& path) {
    const std::string start = "/api/runs/", end = ".krec";
    // The length test comes first, so the subtractions cannot wrap below zero. It also demands at
    // least one character between the two ends: /api/runs/42.krec passes, /api/runs/.krec does
    // not.
    if (path.size() <= start.size() + end.size() || path.size() > 40 || path.rfind(start, 0) != 0 ||
        path.compare(path.size() - end.size(), end.size(), end) != 0)
        return false;
    for (std::size_t i = start.size(); i < path.size() - end.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(path[i]))) return false;
    return true;
}

bool read_places(const JsonValue& json, DayPlaces& got) {
    const JsonValue* top = json_find(json, "top");
    // These fields are needed for any board; the list is capped at ten, which is what the screen
    // has rows for.
    if (!json_get(json, "date", got.date) || !json_get(json, "today", got.today) || !top || !top->IsArray() ||
        top->Size() > 10 || !json_get(json, "of", got.of) || !json_get(json, "closes_in", got.closes_in))
        return false;
    if (!is_date(got.date) || !is_date(got.today)) return false;
    for (const JsonValue& entry : top->GetArray()) {
        PlaceLine line;
        // One bad entry refuses the whole answer, so a board is never shown with a place silently
        // missing.
        if (!read_place(entry, line)) return false;
        got.top.push_back(line);
    }
    const JsonValue* player = json_find(json, "player");
    // A board without a player is complete as it is; has_player, has_best and has_me then keep
    // their defaults.
    if (!player) return true;
    if (!json_get(*player, "streak", got.streak) || !json_get(*player, "best_streak", got.best_streak) ||
        !json_get(*player, "days", got.days))
        return false;
    got.has_player = true;
    // Null means the same as absent: the player has no best run.
    if (const JsonValue* best = json_find(*player, "best"); best && !best->IsNull()) {
        if (!read_place(*best, got.best) || !json_get(*best, "date", got.best_date) || !is_date(got.best_date))
            return false;
        got.has_best = true;
    }
    // Read from the top level of the answer, not from inside "player", yet only reached when there
    // is a player.
    if (const JsonValue* me = json_find(json, "me"); me && !me->IsNull()) {
        if (!read_place(*me, got.me) || !json_get(*me, "recording", got.me_recording) || !is_run_path(got.me_recording))
            return false;
        got.has_me = true;
    }
    return true;
}

}  // namespace

ServerOutcome fetch_places(const std::string& server, const std::string& token, const std::string& date,
                           DayPlaces& places) {
    // The date goes into the query as it is, so its shape is checked before anything is sent.
    if (!date.empty() && !is_date(date)) return {ServerReply::refused, "a date is written YYYY-MM-DD"};
    HttpRequest request;
    request.url = url(server, "/api/places" + (date.empty() ? std::string() : "?date=" + date));
    request.bearer = token;
    const HttpAnswer answer = sys_http(request);
    if (answer.status != 200) return failure(answer);
    DayPlaces got;
    if (!read_places(answer_json(answer), got)) return UNREADABLE;
    places = got;
    return {ServerReply::done, ""};
}

ServerOutcome ask_device_code(const std::string& server, const std::string& token, std::string& code,
                              uint64_t& minutes) {
    const HttpAnswer answer = post_json(url(server, "/api/players/code"), token, "{}");
    if (answer.status != 201) return failure(answer);
    const JsonDocument json = answer_json(answer);
    uint64_t seconds = 0;
    std::string got;
    if (!json_get(json, "code", got) || !json_get(json, "expires_in", seconds)) return UNREADABLE;
    // Four characters, a dash and four more, capitals or digits, as in AB12-CD34.
    if (got.size() != 9 || got[4] != '-') return UNREADABLE;
    for (std::size_t i = 0; i < got.size(); ++i)
        if (i != 4 && !std::isupper(static_cast<unsigned char>(got[i])) &&
            !std::isdigit(static_cast<unsigned char>(got[i])))
            return UNREADABLE;
    code = got;
    // Rounds down, so 599 seconds give 9 minutes and the player is never promised more time than
    // is left.
    minutes = seconds / 60;
    return {ServerReply::done, ""};
}

ServerOutcome join_with_code(const std::string& server, const std::string& code, std::string& token,
                             std::string& name) {
    const HttpAnswer answer =
        post_json(url(server, "/api/players/join"), "", json_object({{"code", json_quote(code)}}), mask_player_answer);
    if (answer.status != 201) return failure(answer);
    const JsonDocument json = answer_json(answer);
    std::string player, got_name;
    if (!json_get(json, "player", player) || !json_get(json, "name", got_name)) return UNREADABLE;
    // The name must have 1 to 20 characters, the same upper limit read_place sets for names on the
    // board.
    if (!is_player_token(player) || got_name.empty() || got_name.size() > 20) return UNREADABLE;
    token = player;
    name = one_line(got_name);
    return {ServerReply::done, ""};
}

// Only tells the server; the caller's stored copy of the token is not touched here. Success is
// 200, not the 201 of the other POST requests.
ServerOutcome forget_token(const std::string& server, const std::string& token) {
    const HttpAnswer answer = post_json(url(server, "/api/players/forget"), token, "{}");
    if (answer.status != 200) return failure(answer);
    return {ServerReply::done, ""};
}

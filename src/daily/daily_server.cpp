#include "daily/daily_server.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "daily/player_token.h"
#include "platform/platform.h"

namespace {

constexpr std::size_t MAX_LINE = 400;

std::string url(const std::string& server, const std::string& path) {
    std::string base = server;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + path;
}

// The server's words, kept to one printable line.
std::string one_line(std::string_view text) {
    std::string line;
    for (char c : text) {
        if (line.size() >= MAX_LINE) break;
        line += (c >= 32 && c < 127) ? c : ' ';
    }
    return line;
}

nlohmann::json answer_json(const HttpAnswer& answer) { return nlohmann::json::parse(answer.body, nullptr, false); }

// What an answer that is not a success says: refused in the server's words, or worth another try.
ServerOutcome failure_words(const HttpAnswer& answer) {
    if (answer.status == 0) {
        ServerOutcome none{ServerReply::unreachable, one_line(answer.body)};
        none.stopped = answer.body == SYS_HTTP_STOPPED;
        return none;
    }
    if (answer.status == 429)
        return {ServerReply::unreachable,
                "the server is busy" + (answer.retry_after > 0
                                            ? ": try again in " + std::to_string(answer.retry_after) + " s"
                                            : std::string())};
    const nlohmann::json json = answer_json(answer);
    // The server's own words when it gives them (its store failing says so, in a 503).
    const auto words = [&json](std::string line) {
        if (const auto it = json.find("error"); json.is_object() && it != json.end() && it->is_string())
            line = one_line(it->get_ref<const std::string&>());
        return line;
    };
    if (answer.status >= 500 || answer.status < 400)
        return {ServerReply::unreachable,
                words("the server did not answer (status " + std::to_string(answer.status) + ")")};
    ServerOutcome refused{ServerReply::refused,
                          words("the server refused (status " + std::to_string(answer.status) + ")")};
    if (!json.is_object()) return refused;
    // Only the server's word: a server that does not say has not judged the run.
    if (const auto it = json.find("judged"); it != json.end() && it->is_boolean()) refused.judged = it->get<bool>();
    if (const auto it = json.find("again"); it != json.end() && it->is_boolean()) refused.again = it->get<bool>();
    return refused;
}

ServerOutcome failure(const HttpAnswer& answer) {
    ServerOutcome outcome = failure_words(answer);
    outcome.status = answer.status;
    return outcome;
}

const ServerOutcome UNREADABLE{ServerReply::unreachable, "the server's answer cannot be read"};

// A 64-bit number written in decimal digits and nothing else.
bool decimal_u64(const std::string& digits, uint64_t& out) {
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
    return error == std::errc() && end == digits.data() + digits.size();
}

bool is_date(const std::string& date) {
    if (date.size() != 10 || date[4] != '-' || date[7] != '-') return false;
    for (std::size_t i = 0; i < date.size(); ++i)
        if (i != 4 && i != 7 && !std::isdigit(static_cast<unsigned char>(date[i]))) return false;
    return true;
}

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

bool ticket_id_is_safe(const std::string& id) {
    if (id.empty() || id.size() > 64) return false;
    for (char c : id)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
    return true;
}

ServerOutcome register_player(const std::string& server, const std::string& name, std::string& token) {
    const HttpAnswer answer =
        post_json(url(server, "/api/players"), "", nlohmann::json{{"name", name}}.dump(), mask_player_answer);
    if (answer.status != 201) return failure(answer);
    const nlohmann::json json = answer_json(answer);
    if (!json.is_object() || !json.contains("player") || !json["player"].is_string()) return UNREADABLE;
    const std::string player = json["player"].get<std::string>();
    if (!is_player_token(player)) return UNREADABLE;
    token = player;
    return {ServerReply::done, ""};
}

ServerOutcome take_ticket(const std::string& server, const std::string& token, DailyTicket& ticket) {
    const HttpAnswer answer = post_json(url(server, "/api/daily/ticket"), token, "");
    if (answer.status != 201) return failure(answer);
    const nlohmann::json json = answer_json(answer);
    if (!json.is_object()) return UNREADABLE;
    const auto id = json.find("ticket"), date = json.find("date"), seed = json.find("seed"),
               ranked = json.find("ranked");
    if (id == json.end() || date == json.end() || seed == json.end() || ranked == json.end() || !id->is_string() ||
        !date->is_string() || !seed->is_string() || !ranked->is_boolean())
        return UNREADABLE;
    DailyTicket got;
    got.id = id->get<std::string>();
    got.date = date->get<std::string>();
    got.ranked = ranked->get<bool>();
    if (!decimal_u64(seed->get_ref<const std::string&>(), got.seed) || !ticket_id_is_safe(got.id) || !is_date(got.date))
        return UNREADABLE;
    // A server without nonces gives none; one that gives a bad one is not believed.
    if (const auto nonce = json.find("nonce"); nonce != json.end()) {
        if (!nonce->is_string() || !decimal_u64(nonce->get_ref<const std::string&>(), got.nonce)) return UNREADABLE;
        got.has_nonce = true;
    }
    ticket = got;
    return {ServerReply::done, ""};
}

ServerOutcome send_run(const std::string& server, const std::string& token, const std::string& ticket_id,
                       const std::string& path, RunResult& result) {
    if (!ticket_id_is_safe(ticket_id)) return {ServerReply::refused, "the ticket kept with the run is damaged"};
    HttpRequest request;
    request.method = "POST";
    request.url = url(server, "/api/runs?ticket=" + ticket_id);
    request.bearer = token;
    request.content_type = "application/octet-stream";
    request.body_path = path;
    const HttpAnswer answer = sys_http(request);
    if (answer.status != 201) return failure(answer);
    const nlohmann::json json = answer_json(answer);
    if (!json.is_object()) return UNREADABLE;
    RunResult got;
    if (const auto it = json.find("ranked"); it != json.end() && it->is_boolean()) got.ranked = it->get<bool>();
    if (const auto it = json.find("rank"); it != json.end() && it->is_number_unsigned()) {
        got.has_rank = true;
        got.rank = it->get<uint64_t>();
    }
    if (const auto it = json.find("score"); it != json.end() && it->is_number_unsigned())
        got.score = it->get<uint64_t>();
    if (const auto it = json.find("board"); it != json.end() && it->is_string()) {
        const std::string& board = it->get_ref<const std::string&>();
        // Only a path on the same server: the game shows it, and nothing else.
        if (board.size() < MAX_LINE && board.rfind("/", 0) == 0) got.board_url = url(server, one_line(board));
    }
    result = got;
    ServerOutcome taken{ServerReply::done, ""};
    taken.status = answer.status;
    taken.judged = true;
    return taken;
}

namespace {

bool read_count(const nlohmann::json& json, const char* key, uint64_t& out) {
    const auto it = json.find(key);
    if (it == json.end() || !it->is_number_unsigned()) return false;
    out = it->get<uint64_t>();
    return true;
}

// A board line from the server: the name must be what the name entry could have typed.
bool read_place(const nlohmann::json& json, PlaceLine& out) {
    if (!json.is_object() || !read_count(json, "rank", out.rank) || !read_count(json, "score", out.score) ||
        !read_count(json, "level", out.level))
        return false;
    const auto name = json.find("name");
    if (name == json.end()) return true;
    if (!name->is_string() || name->get_ref<const std::string&>().size() > 20) return false;
    out.name = one_line(name->get_ref<const std::string&>());
    if (const auto tag = json.find("tag");
        tag != json.end() && tag->is_string() && tag->get_ref<const std::string&>().size() <= 6)
        out.tag = one_line(tag->get_ref<const std::string&>());
    return true;
}

bool is_run_path(const std::string& path) {
    const std::string start = "/api/runs/", end = ".krec";
    if (path.size() <= start.size() + end.size() || path.size() > 40 || path.rfind(start, 0) != 0 ||
        path.compare(path.size() - end.size(), end.size(), end) != 0)
        return false;
    for (std::size_t i = start.size(); i < path.size() - end.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(path[i]))) return false;
    return true;
}

bool read_places(const nlohmann::json& json, DayPlaces& got) {
    if (!json.is_object()) return false;
    const auto date = json.find("date"), today = json.find("today"), top = json.find("top");
    if (date == json.end() || today == json.end() || top == json.end() || !date->is_string() || !today->is_string() ||
        !top->is_array() || top->size() > 10 || !read_count(json, "of", got.of) ||
        !read_count(json, "closes_in", got.closes_in))
        return false;
    got.date = date->get<std::string>();
    got.today = today->get<std::string>();
    if (!is_date(got.date) || !is_date(got.today)) return false;
    for (const nlohmann::json& entry : *top) {
        PlaceLine line;
        if (!read_place(entry, line)) return false;
        got.top.push_back(line);
    }
    const auto player = json.find("player");
    if (player == json.end()) return true;
    if (!player->is_object() || !read_count(*player, "streak", got.streak) ||
        !read_count(*player, "best_streak", got.best_streak) || !read_count(*player, "days", got.days))
        return false;
    got.has_player = true;
    if (const auto best = player->find("best"); best != player->end() && !best->is_null()) {
        const auto best_date = best->find("date");
        if (!read_place(*best, got.best) || best_date == best->end() || !best_date->is_string() ||
            !is_date(best_date->get<std::string>()))
            return false;
        got.best_date = best_date->get<std::string>();
        got.has_best = true;
    }
    if (const auto me = json.find("me"); me != json.end() && !me->is_null()) {
        const auto recording = me->find("recording");
        if (!read_place(*me, got.me) || recording == me->end() || !recording->is_string() ||
            !is_run_path(recording->get<std::string>()))
            return false;
        got.me_recording = recording->get<std::string>();
        got.has_me = true;
    }
    return true;
}

}  // namespace

ServerOutcome fetch_places(const std::string& server, const std::string& token, const std::string& date,
                           DayPlaces& places) {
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
    const nlohmann::json json = answer_json(answer);
    uint64_t seconds = 0;
    if (!json.is_object() || !json.contains("code") || !json["code"].is_string() ||
        !read_count(json, "expires_in", seconds))
        return UNREADABLE;
    const std::string got = json["code"].get<std::string>();
    if (got.size() != 9 || got[4] != '-') return UNREADABLE;
    for (std::size_t i = 0; i < got.size(); ++i)
        if (i != 4 && !std::isupper(static_cast<unsigned char>(got[i])) &&
            !std::isdigit(static_cast<unsigned char>(got[i])))
            return UNREADABLE;
    code = got;
    minutes = seconds / 60;
    return {ServerReply::done, ""};
}

ServerOutcome join_with_code(const std::string& server, const std::string& code, std::string& token,
                             std::string& name) {
    const HttpAnswer answer =
        post_json(url(server, "/api/players/join"), "", nlohmann::json{{"code", code}}.dump(), mask_player_answer);
    if (answer.status != 201) return failure(answer);
    const nlohmann::json json = answer_json(answer);
    if (!json.is_object() || !json.contains("player") || !json["player"].is_string() || !json.contains("name") ||
        !json["name"].is_string())
        return UNREADABLE;
    const std::string player = json["player"].get<std::string>(), got_name = json["name"].get<std::string>();
    if (!is_player_token(player) || got_name.empty() || got_name.size() > 20) return UNREADABLE;
    token = player;
    name = one_line(got_name);
    return {ServerReply::done, ""};
}

ServerOutcome forget_token(const std::string& server, const std::string& token) {
    const HttpAnswer answer = post_json(url(server, "/api/players/forget"), token, "{}");
    if (answer.status != 200) return failure(answer);
    return {ServerReply::done, ""};
}

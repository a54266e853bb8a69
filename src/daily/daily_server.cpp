#include "daily/daily_server.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "daily/player_token.h"
#include "platform/platform.h"

namespace {

constexpr std::size_t MAX_LINE = 200;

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
    if (answer.status == 0) return {ServerReply::unreachable, one_line(answer.body)};
    if (answer.status == 429)
        return {ServerReply::unreachable,
                "the server is busy" + (answer.retry_after > 0
                                            ? ": try again in " + std::to_string(answer.retry_after) + " s"
                                            : std::string())};
    if (answer.status >= 500 || answer.status < 400)
        return {ServerReply::unreachable, "the server did not answer (status " + std::to_string(answer.status) + ")"};
    const nlohmann::json json = answer_json(answer);
    if (json.is_object() && json.contains("error") && json["error"].is_string())
        return {ServerReply::refused, one_line(json["error"].get_ref<const std::string&>())};
    return {ServerReply::refused, "the server refused (status " + std::to_string(answer.status) + ")"};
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
    return {ServerReply::done, ""};
}

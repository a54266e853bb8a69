#include "daily/kept_runs.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "daily/daily_config.h"
#include "platform/platform.h"
#include "scores/score_paths.h"

namespace {

constexpr std::size_t MAX_TICKET_FILE = 4096;
constexpr std::size_t MAX_RECORDING = 32u << 20;
constexpr std::size_t MAX_KEPT = 1000;
const std::string RECORDING_SUFFIX = ".krec";
const std::string TICKET_SUFFIX = ".json";

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The ticket file beside a recording: run.krec -> run.json.
std::string ticket_path_of(const std::string& recording) {
    const std::string stem = ends_with(recording, RECORDING_SUFFIX)
                                 ? recording.substr(0, recording.size() - RECORDING_SUFFIX.size())
                                 : recording;
    return stem + TICKET_SUFFIX;
}

struct KeptTicket {
    std::string server, ticket, date;
};

bool read_kept_ticket(const std::string& path, KeptTicket& out, std::string& error) {
    const long length = sys_file_length(path);
    if (length <= 0 || static_cast<unsigned long>(length) > MAX_TICKET_FILE) {
        error = "no ticket kept at " + path;
        return false;
    }
    std::string bytes(static_cast<std::size_t>(length), '\0');
    const nlohmann::json json = sys_read_file(path, bytes.data(), bytes.size())
                                    ? nlohmann::json::parse(bytes, nullptr, false)
                                    : nlohmann::json();
    if (!json.is_object() || !json.contains("ticket") || !json["ticket"].is_string() || !json.contains("server") ||
        !json["server"].is_string()) {
        error = "the ticket kept at " + path + " cannot be read";
        return false;
    }
    out.server = json["server"].get<std::string>();
    out.ticket = json["ticket"].get<std::string>();
    if (json.contains("date") && json["date"].is_string()) out.date = json["date"].get<std::string>();
    if (!ticket_id_is_safe(out.ticket) || out.server.size() > 512) {
        error = "the ticket kept at " + path + " is damaged";
        return false;
    }
    return true;
}

// Sends one kept run; prints what came of it; true when the server answered (either way).
bool send_one(const std::string& recording, const KeptTicket& kept, const std::string& server, bool& ranked_or_taken) {
    const DailyConfig config = load_daily_config();
    const auto token = config.tokens.find(server);
    ranked_or_taken = false;
    if (token == config.tokens.end()) {
        std::fprintf(stderr, "kelvaran: %s: no player of %s is known here\n", recording.c_str(), server.c_str());
        return false;
    }
    RunResult result;
    const ServerOutcome outcome = send_run(server, token->second, kept.ticket, recording, result);
    if (outcome.reply == ServerReply::done) {
        ranked_or_taken = true;
        std::printf("kelvaran: the daily run of %s was sent: %s%s%s\n", kept.date.empty() ? "?" : kept.date.c_str(),
                    run_result_line(result).c_str(), result.board_url.empty() ? "" : " ", result.board_url.c_str());
        return true;
    }
    if (outcome.reply == ServerReply::refused) {
        std::fprintf(stderr, "kelvaran: %s was refused: %s\n", recording.c_str(), outcome.line.c_str());
        return true;
    }
    std::fprintf(stderr, "kelvaran: %s is kept for later: %s\n", recording.c_str(), outcome.line.c_str());
    return false;
}

void forget_kept(const std::string& recording) {
    sys_remove_file(recording);
    sys_remove_file(ticket_path_of(recording));
}

}  // namespace

std::string kept_runs_dir() { return score_directory() + SYS_PATH_SEPARATOR + "daily-runs"; }

std::string run_result_line(const RunResult& result) {
    if (!result.ranked) return "a practice run, not ranked.";
    if (result.has_rank) return "ranked number " + std::to_string(result.rank) + " on the day's board.";
    return "ranked on the day's board.";
}

bool keep_run(const std::string& recording, const std::string& server, const DailyTicket& ticket) {
    if (!make_score_directory()) return false;
    const std::string dir = kept_runs_dir();
    if (!sys_dir_exists(dir) && !sys_make_dir(dir)) return false;
    const std::string kept = dir + SYS_PATH_SEPARATOR + ticket.id + RECORDING_SUFFIX;
    const std::string json = nlohmann::json{{"server", server}, {"ticket", ticket.id}, {"date", ticket.date}}.dump(
        -1, ' ', false, nlohmann::json::error_handler_t::replace);
    // The ticket last: a run is kept once both are there.
    return sys_copy_file(recording, kept, MAX_RECORDING) &&
           sys_write_file(ticket_path_of(kept), json.data(), json.size());
}

void send_kept_runs() {
    const std::string dir = kept_runs_dir();
    for (const std::string& name : sys_list_files(dir, MAX_KEPT)) {
        if (!ends_with(name, TICKET_SUFFIX)) continue;
        const std::string ticket_path = dir + SYS_PATH_SEPARATOR + name;
        const std::string recording =
            ticket_path.substr(0, ticket_path.size() - TICKET_SUFFIX.size()) + RECORDING_SUFFIX;
        KeptTicket kept;
        std::string error;
        if (!read_kept_ticket(ticket_path, kept, error)) {
            std::fprintf(stderr, "kelvaran: %s\n", error.c_str());
            continue;
        }
        bool taken = false;
        if (send_one(recording, kept, kept.server, taken)) forget_kept(recording);
    }
}

int submit_run(const std::string& path, const std::string& server_option) {
    KeptTicket kept;
    std::string error;
    if (!read_kept_ticket(ticket_path_of(path), kept, error)) {
        std::fprintf(stderr, "kelvaran: %s\n", error.c_str());
        return 1;
    }
    const std::string server = server_option.empty() ? kept.server : server_option;
    bool taken = false;
    const bool answered = send_one(path, kept, server, taken);
    // Only the game's own copy goes once answered; a file named elsewhere is the player's.
    if (answered && path.rfind(kept_runs_dir() + SYS_PATH_SEPARATOR, 0) == 0) forget_kept(path);
    return taken ? 0 : 1;
}

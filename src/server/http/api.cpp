#include "http/api.h"

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <regex>

#include "daily/daily_seed.h"
#include "http/board_cache.h"
#include "http/rate_limit.h"
#include "pages/board_page.h"
#include "players/player_names.h"
#include "players/tokens.h"
#include "verify/replay_budget.h"
#include "verify/replay_check.h"
#include "verify/run_rules.h"

namespace {

using nlohmann::json;

// Uploads for a day are taken this long after it closes: a game begun before midnight may end after.
constexpr int64_t TICKET_GRACE_SECONDS = 6 * 3600;
constexpr int BOARD_SIZE = 100;
// Replays one ticket may have checked: enough for a flaky upload, too few to search with.
constexpr int TICKET_CHECKS = 3;
constexpr int64_t DAY_SECONDS = 86400;

int64_t unix_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

struct Api {
    Store& store;
    std::string secret;
    const ServerOptions& options;
    RateLimit players_by_address{options.rate_per_minute};
    RateLimit tickets_by_address{options.rate_per_minute};
    RateLimit tickets_by_player{options.rate_per_minute};
    RateLimit uploads_by_address{options.rate_per_minute};
    RateLimit uploads_by_player{options.rate_per_minute};
    BoardCache boards;
};

void send_json(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

// Every refusal says why, to the player and in the log.
void refuse(const httplib::Request& req, httplib::Response& res, int status, const std::string& why) {
    std::fprintf(stderr, "kelvaran-server: %s %s %s: %d %s\n", req.remote_addr.c_str(), req.method.c_str(),
                 req.path.c_str(), status, why.c_str());
    send_json(res, status, {{"error", why}});
}

bool within_rate(RateLimit& limit, const std::string& key, const httplib::Request& req, httplib::Response& res) {
    int retry = 0;
    if (limit.take(key, retry)) return true;
    res.set_header("Retry-After", std::to_string(retry));
    refuse(req, res, 429, "too many requests; try again in " + std::to_string(retry) + " seconds");
    return false;
}

// The player the bearer token names; refuses with 401 otherwise.
std::optional<Player> signed_in(Api& api, const httplib::Request& req, httplib::Response& res) {
    const std::string header = req.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    if (header.rfind(prefix, 0) != 0 || !is_hex(header.substr(prefix.size()), 32)) {
        refuse(req, res, 401, "sign in first: the request needs the player's token");
        return std::nullopt;
    }
    auto player = api.store.find_player(sha256_hex(header.substr(prefix.size())));
    if (!player) refuse(req, res, 401, "this player's token is not known here");
    return player;
}

void create_player(Api& api, const httplib::Request& req, httplib::Response& res) {
    if (!within_rate(api.players_by_address, req.remote_addr, req, res)) return;
    const json body = json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) return refuse(req, res, 400, "the request is not a JSON object");
    if (body.size() != 1 || !body.contains("name") || !body["name"].is_string())
        return refuse(req, res, 400, "the request needs a \"name\" and nothing else");
    std::string reason;
    const auto name = player_name(body["name"].get<std::string>(), reason);
    if (!name) return refuse(req, res, 400, reason);
    if (api.options.players_per_address != 0 &&
        !api.store.charge_budget("players-address:" + req.remote_addr, 1, api.options.players_per_address, DAY_SECONDS,
                                 unix_now())) {
        res.set_header("Retry-After", std::to_string(DAY_SECONDS - unix_now() % DAY_SECONDS));
        return refuse(req, res, 429, "this address has made today's new players; try again tomorrow");
    }
    const std::string token = random_hex(16);
    const Player player = api.store.add_player(sha256_hex(token), *name);
    send_json(res, 201, {{"player", token}, {"name", player.name}});
}

void issue_ticket(Api& api, const httplib::Request& req, httplib::Response& res) {
    if (!within_rate(api.tickets_by_address, req.remote_addr, req, res)) return;
    const auto player = signed_in(api, req, res);
    if (!player) return;
    if (!within_rate(api.tickets_by_player, std::to_string(player->id), req, res)) return;
    const int64_t now = unix_now();
    Ticket ticket;
    ticket.id = random_hex(16);
    ticket.player_id = player->id;
    ticket.date = utc_date(now);
    ticket.seed = day_seed(api.secret, ticket.date);
    ticket.issued_at = now;
    ticket.nonce = random_nonce();
    ticket.ranked = api.store.add_ticket(ticket);
    send_json(res, 201,
              {{"ticket", ticket.id},
               {"date", ticket.date},
               {"seed", std::to_string(ticket.seed)},
               {"nonce", std::to_string(ticket.nonce)},
               {"ranked", ticket.ranked},
               {"closes", rfc3339(day_closes(now))}});
}

void upload_run(Api& api, const httplib::Request& req, httplib::Response& res) {
    if (!within_rate(api.uploads_by_address, req.remote_addr, req, res)) return;
    const auto player = signed_in(api, req, res);
    if (!player) return;
    if (!within_rate(api.uploads_by_player, std::to_string(player->id), req, res)) return;
    const std::string ticket_id = req.get_param_value("ticket");
    if (!is_hex(ticket_id, 32)) return refuse(req, res, 400, "the upload needs ?ticket= with the ticket's id");
    if (req.get_header_value("Content-Type") != "application/octet-stream")
        return refuse(req, res, 400, "send the recording as application/octet-stream");
    if (req.body.empty()) return refuse(req, res, 400, "the upload holds no recording");
    const auto ticket = api.store.find_ticket(ticket_id);
    if (!ticket) return refuse(req, res, 404, "no such ticket");
    if (ticket->player_id != player->id) return refuse(req, res, 403, "this ticket belongs to another player");
    if (ticket->used) return refuse(req, res, 409, "this ticket has already been used for a run");
    const int64_t now = unix_now();
    if (now > day_closes(ticket->issued_at) + TICKET_GRACE_SECONDS)
        return refuse(req, res, 422, "this ticket's day is over");

    if (auto spent = replay_budget_spent(api.store, api.options.replay_budget, player->id, req.remote_addr, now)) {
        res.set_header("Retry-After", std::to_string(spent->retry_after));
        return refuse(req, res, 429, spent->why);
    }
    if (!api.store.take_ticket_check(ticket->id, TICKET_CHECKS))
        return refuse(req, res, 409,
                      "this ticket has had its " + std::to_string(TICKET_CHECKS) + " checks; take a new ticket");

    const ReplayVerdict verdict = check_in_child(req.body, api.options.check);
    charge_replay(api.store, api.options.replay_budget, player->id, req.remote_addr, verdict.cpu_milliseconds,
                  unix_now());
    if (!verdict.checked) return refuse(req, res, 422, verdict.trouble);
    if (auto why = run_refusal(verdict.report, *ticket, now, api.options.time_slack_seconds))
        return refuse(req, res, 422, *why);

    RunRecord run{ticket->id,
                  player->id,
                  ticket->date,
                  ticket->ranked,
                  verdict.report.last_score,
                  verdict.report.last_level,
                  verdict.report.played_seconds,
                  now,
                  req.body,
                  sha256_hex(req.body)};
    int64_t run_id = 0, rank = 0;
    const RunStored stored = api.store.add_run(run, run_id, rank);
    if (stored == RunStored::ticket_used) return refuse(req, res, 409, "this ticket has already been used for a run");
    if (stored == RunStored::recording_known)
        return refuse(req, res, 409, "this recording has been uploaded before; a run is kept once");
    if (run.ranked) api.boards.forget(run.date);
    send_json(res, 201,
              {{"run", run_id},
               {"ranked", run.ranked},
               {"rank", run.ranked ? json(rank) : json(nullptr)},
               {"score", run.score},
               {"level", run.level},
               {"played_seconds", run.played_seconds},
               {"board", "/board/" + run.date},
               {"replay", "/api/runs/" + std::to_string(run_id) + ".krec"}});
}

std::string recording_path(int64_t run) { return "/api/runs/" + std::to_string(run) + ".krec"; }

BoardViews board_views(Api& api, const std::string& date) {
    return api.boards.get(date, [&] {
        const std::string today = utc_date(unix_now());
        const auto entries = api.store.board(date, BOARD_SIZE);
        // Past days' seeds are published: anyone may play the archive's mazes.
        const std::string seed = date < today ? std::to_string(day_seed(api.secret, date)) : "";
        json list = json::array();
        for (const BoardEntry& e : entries)
            list.push_back({{"rank", e.rank},
                            {"name", e.name},
                            {"tag", player_tag(e.player_id)},
                            {"score", e.score},
                            {"level", e.level},
                            {"played_seconds", e.played_seconds},
                            {"recording", recording_path(e.run)}});
        json body = {{"date", date}, {"entries", list}};
        if (!seed.empty()) body["seed"] = seed;
        return BoardViews{body.dump(-1, ' ', false, json::error_handler_t::replace),
                          board_page(date, today, seed, entries)};
    });
}

// The date a board request names, today's when it names none; refuses with 400 otherwise.
std::optional<std::string> board_date(const std::string& asked, const httplib::Request& req, httplib::Response& res) {
    if (asked.empty()) return utc_date(unix_now());
    if (!valid_date(asked)) {
        refuse(req, res, 400, "a date is written YYYY-MM-DD");
        return std::nullopt;
    }
    return asked;
}

// Bodies bigger than the route takes are refused from their Content-Length, before a byte is read.
// A POST with neither length nor chunks has no body: the library would wait for one until its
// timeout, so a ticket is answered here and anything else is told to send its length.
httplib::Server::HandlerResponse before_the_body(Api& api, const httplib::Request& req, httplib::Response& res) {
    if (req.method != "POST" && req.method != "PUT") return httplib::Server::HandlerResponse::Unhandled;
    const std::size_t limit = req.path == "/api/runs" ? SERVER_RECORDING_LIMIT : SERVER_JSON_LIMIT;
    const std::string length = req.get_header_value("Content-Length");
    if (length.empty() && !req.has_header("Transfer-Encoding")) {
        if (req.method == "POST" && req.path == "/api/daily/ticket")
            issue_ticket(api, req, res);
        else
            refuse(req, res, 411, "the request must say its Content-Length");
        return httplib::Server::HandlerResponse::Handled;
    }
    if (!length.empty() && (length.size() > 12 || length.find_first_not_of("0123456789") != std::string::npos ||
                            std::stoull(length) > limit)) {
        refuse(req, res, 413, "the request is larger than " + std::to_string(limit / 1024) + " KiB");
        res.set_header("Connection", "close");
        return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
}

}  // namespace

void install_routes(httplib::Server& server, Store& store, const std::string& secret, const ServerOptions& options) {
    auto api = std::make_shared<Api>(store, secret, options);
    server.set_payload_max_length(SERVER_RECORDING_LIMIT);
    server.set_pre_routing_handler(
        [api](const httplib::Request& req, httplib::Response& res) { return before_the_body(*api, req, res); });
    // A failing store answers 503 and says so in the log; what was kept stays kept.
    server.set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr error) {
        std::string what = "unknown";
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        std::fprintf(stderr, "kelvaran-server: %s %s: %s\n", req.method.c_str(), req.path.c_str(), what.c_str());
        send_json(res, 503, {{"error", "the server cannot answer that right now; try again later"}});
    });
    server.Post("/api/players", [api](const auto& req, auto& res) { create_player(*api, req, res); });
    server.Post("/api/daily/ticket", [api](const auto& req, auto& res) { issue_ticket(*api, req, res); });
    server.Post("/api/runs", [api](const auto& req, auto& res) { upload_run(*api, req, res); });
    server.Get("/api/daily", [](const auto&, auto& res) {
        const int64_t now = unix_now();
        send_json(res, 200, {{"date", utc_date(now)}, {"closes", rfc3339(day_closes(now))}});
    });
    server.Get("/api/board", [api](const auto& req, auto& res) {
        if (auto date = board_date(req.get_param_value("date"), req, res))
            res.set_content(board_views(*api, *date).json, "application/json");
    });
    server.Get(R"(/api/runs/(\d{1,18})\.krec)", [api](const httplib::Request& req, httplib::Response& res) {
        const auto bytes = api->store.recording(std::stoll(req.matches[1].str()));
        if (!bytes) return refuse(req, res, 404, "no such run");
        res.set_header("Cache-Control", "public, max-age=86400");
        // The type a desktop knows recordings by, so a browser hands the download to the game.
        res.set_content(*bytes, "application/x-kelvaran-recording");
    });
    server.Get(R"(/board(?:/([^/]{1,32}))?/?)", [api](const httplib::Request& req, httplib::Response& res) {
        if (auto date = board_date(req.matches[1].str(), req, res))
            res.set_content(board_views(*api, *date).html, "text/html; charset=utf-8");
        else
            res.set_content("<!DOCTYPE html><title>Kelvaran</title><p>A date is written YYYY-MM-DD.</p>",
                            "text/html; charset=utf-8");
    });
    server.set_mount_point("/", options.web_folder);
}

#include "http/api.h"

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <regex>
#include <stdexcept>

#include "daily/daily_seed.h"
#include "http/board_cache.h"
#include "http/encoded_body.h"
#include "http/player_api.h"
#include "http/rate_limit.h"
#include "http/static_files.h"
#include "pages/board_page.h"
#include "players/player_names.h"
#include "players/tokens.h"
#include "server_clock.h"
#include "server_faults.h"
#include "verify/check_queue.h"
#include "verify/replay_budget.h"
#include "verify/run_rules.h"

namespace {

using nlohmann::json;

// Uploads for a day are taken this long after it closes: a game begun before midnight may end after.
constexpr int64_t TICKET_GRACE_SECONDS = 6 * 3600;
constexpr int BOARD_SIZE = 100;
// Replays one ticket may have checked: enough for a flaky upload, too few to search with.
constexpr int TICKET_CHECKS = 3;
constexpr int64_t DAY_SECONDS = 86400;
// Uploads waiting for a replay past these are told to come back: each holds its recording in memory.
constexpr std::size_t CHECK_WAITING_LIMIT = 2000;
constexpr std::size_t CHECK_WAITING_BYTES = 256u << 20;

int64_t unix_now() { return server_now(); }

struct Api {
    Store& store;
    std::string secret;
    const ServerOptions& options;
    RateLimit players_by_address{"players_by_address", options.rate_per_minute};
    RateLimit tickets_by_address{"tickets_by_address", options.rate_per_minute};
    RateLimit tickets_by_player{"tickets_by_player", options.rate_per_minute};
    RateLimit uploads_by_address{"uploads_by_address", options.rate_per_minute};
    RateLimit uploads_by_player{"uploads_by_player", options.rate_per_minute};
    BoardCache boards;
    CheckQueue checks{options.check, CHECK_WAITING_LIMIT, CHECK_WAITING_BYTES};
    StaticFiles page_files{options.web_folder};
    // Routes that wait for the store run here, never on a connection's thread.
    boost::asio::thread_pool store_work{static_cast<std::size_t>(options.threads)};
};

void send_json(ServerResponse& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

void log_refusal(const ServerRequest& req, int status, const std::string& why) {
    std::fprintf(stderr, "kelvaran-server: %s %s %s: %d %s\n", req.remote_addr.c_str(), req.method.c_str(),
                 req.path.c_str(), status, why.c_str());
}

// Every refusal says why, to the player and in the log. An upload's also says whether the run
// itself was judged (`judged`), or the server's own state stood in the way, so the game keeps it;
// and, when that state will never change for this upload (its day is over), that sending it again
// is no use (`again`).
void refuse(const ServerRequest& req, ServerResponse& res, int status, const std::string& why, bool judged = false,
            bool again = true) {
    log_refusal(req, status, why);
    json body = {{"error", why}};
    if (req.path == "/api/runs") body["judged"] = judged;
    if (req.path == "/api/runs" && !judged) body["again"] = again;
    send_json(res, status, body);
}

// The transport's own refusal of an upload (a recording over the limit) never read the recording,
// so it has not judged it; but the same bytes will never be taken, so the game stops sending them
// (`again`). Other routes' refusals say the error alone.
std::string transport_refusal(const ServerRequest& req, int status, const std::string& why) {
    if (req.path != "/api/runs") return "";
    return json{{"error", why}, {"judged", false}, {"again", status != 413}}.dump();
}

void send_answer(const ServerRequest& req, ServerResponse& res, const PlayerApiAnswer& answer) {
    if (answer.status >= 400) log_refusal(req, answer.status, answer.why);
    res.status = answer.status;
    res.set_content(answer.body, answer.content_type);
}

// Each process keeps a bucket that refills steadily; the store counts the same requests by the
// minute for every process on it, so servers behind one proxy hold a client to one limit.
bool within_rate(Api& api, RateLimit& limit, const std::string& key, const ServerRequest& req, ServerResponse& res) {
    int retry = 0;
    if (limit.take(key, retry)) {
        if (api.options.rate_per_minute <= 0) return true;
        const int64_t now = unix_now();
        const auto per_minute = static_cast<int64_t>(std::ceil(api.options.rate_per_minute));
        if (api.store.charge_budget("rate:" + limit.name() + ":" + key, 1, per_minute, 60, now)) return true;
        retry = static_cast<int>(60 - now % 60);
    }
    res.set_header("Retry-After", std::to_string(retry));
    refuse(req, res, 429, "too many requests; try again in " + std::to_string(retry) + " seconds");
    return false;
}

// The player the bearer token names; refuses with 401 otherwise.
std::optional<Player> signed_in(Api& api, const ServerRequest& req, ServerResponse& res) {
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

void create_player(Api& api, const ServerRequest& req, ServerResponse& res) {
    if (!within_rate(api, api.players_by_address, req.remote_addr, req, res)) return;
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

void issue_ticket(Api& api, const ServerRequest& req, ServerResponse& res) {
    if (!within_rate(api, api.tickets_by_address, req.remote_addr, req, res)) return;
    const auto player = signed_in(api, req, res);
    if (!player) return;
    if (!within_rate(api, api.tickets_by_player, std::to_string(player->id), req, res)) return;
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

// What an upload that passed its first checks takes to its replay.
struct UploadStart {
    Player player;
    Ticket ticket;
    int64_t arrived = 0;  // a wait in the replay queue does not count as play time
};

// The checks an upload passes before its replay; nothing, with the refusal in `res`, when it fails one.
std::optional<UploadStart> start_upload(Api& api, const ServerRequest& req, ServerResponse& res) {
    if (!within_rate(api, api.uploads_by_address, req.remote_addr, req, res)) return std::nullopt;
    const auto player = signed_in(api, req, res);
    if (!player) return std::nullopt;
    if (!within_rate(api, api.uploads_by_player, std::to_string(player->id), req, res)) return std::nullopt;
    const std::string ticket_id = req.get_param_value("ticket");
    if (!is_hex(ticket_id, 32))
        return refuse(req, res, 400, "the upload needs ?ticket= with the ticket's id", true), std::nullopt;
    if (req.get_header_value("Content-Type") != "application/octet-stream")
        return refuse(req, res, 400, "send the recording as application/octet-stream", true), std::nullopt;
    if (req.body.empty()) return refuse(req, res, 400, "the upload holds no recording", true), std::nullopt;
    const auto ticket = api.store.find_ticket(ticket_id);
    if (!ticket) return refuse(req, res, 404, "no such ticket"), std::nullopt;
    if (ticket->player_id != player->id)
        return refuse(req, res, 403, "this ticket belongs to another player", true), std::nullopt;
    if (ticket->used) return refuse(req, res, 409, "this ticket has already been used for a run", true), std::nullopt;
    const int64_t now = unix_now();
    if (now > day_closes(ticket->issued_at) + TICKET_GRACE_SECONDS)
        return refuse(req, res, 422, "this ticket's day is over", false, false), std::nullopt;
    if (auto spent = replay_budget_spent(api.store, api.options.replay_budget, player->id, req.remote_addr, now)) {
        res.set_header("Retry-After", std::to_string(spent->retry_after));
        return refuse(req, res, 429, spent->why), std::nullopt;
    }
    if (!api.store.take_ticket_check(ticket->id, TICKET_CHECKS))
        return refuse(req, res, 409,
                      "this ticket has had its " + std::to_string(TICKET_CHECKS) + " checks; take a new ticket", true),
               std::nullopt;
    return UploadStart{*player, *ticket, now};
}

// The rest of an upload, once its replay is over: the run kept and ranked, or refused.
void finish_upload(Api& api, const ServerRequest& req, const UploadStart& start, const ReplayVerdict& verdict,
                   ServerResponse& res) {
    const Player* player = &start.player;
    const Ticket* ticket = &start.ticket;
    const int64_t now = start.arrived;

    charge_replay(api.store, api.options.replay_budget, player->id, req.remote_addr, verdict.cpu_milliseconds,
                  unix_now());
    if (!verdict.checked) return refuse(req, res, 422, verdict.trouble);
    if (auto why = run_refusal(verdict.report, *ticket, now, api.options.time_slack_seconds))
        return refuse(req, res, 422, *why, true);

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
    if (server_fault() == ServerFault::store) throw std::runtime_error("the store failed (a test fault)");
    const RunStored stored = api.store.add_run(run, run_id, rank);
    if (stored == RunStored::ticket_used)
        return refuse(req, res, 409, "this ticket has already been used for a run", true);
    if (stored == RunStored::recording_known)
        return refuse(req, res, 409, "this recording has been uploaded before; a run is kept once", true);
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

// board_page, upload_run and the route in install_routes spell the same path, so a change here
// must be made there too.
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
                            {"player", e.player_id},
                            {"recording", recording_path(e.run)}});
        json body = {{"date", date}, {"entries", list}};
        if (!seed.empty()) body["seed"] = seed;
        return BoardViews{
            encode_body(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json", false),
            encode_body(board_page(date, today, seed, entries), "text/html; charset=utf-8", false)};
    });
}

// A board still taking uploads changes: caches keep it briefly and may show it a little stale while
// they fetch it again. Once the day's last upload is past it stays as it is (but for a --hide).
std::string board_cache_control(const std::string& date) {
    if (date < utc_date(unix_now() - TICKET_GRACE_SECONDS)) return "public, max-age=86400, immutable";
    return "public, max-age=1, s-maxage=1, stale-while-revalidate=5";
}

// The date a board request names, today's when it names none; refuses with 400 otherwise.
std::optional<std::string> board_date(const std::string& asked, const ServerRequest& req, ServerResponse& res) {
    if (asked.empty()) return utc_date(unix_now());
    if (!valid_date(asked)) {
        refuse(req, res, 400, "a date is written YYYY-MM-DD");
        return std::nullopt;
    }
    return asked;
}

std::size_t body_limit(const ServerRequest& req) {
    return req.path == "/api/runs" ? SERVER_RECORDING_LIMIT : SERVER_JSON_LIMIT;
}

// A POST with neither length nor chunks has no body: a ticket needs none, anything else is told to
// send its length.
bool before_the_body(const ServerRequest& req, ServerResponse& res) {
    if (req.method != "POST" || req.path == "/api/daily/ticket") return false;
    if (req.has_header("Content-Length") || req.has_header("Transfer-Encoding")) return false;
    refuse(req, res, 411, "the request must say its Content-Length");
    return true;
}

using SyncRoute = std::function<void(Api&, const ServerRequest&, ServerResponse&)>;

struct Route {
    std::string method;
    std::string path;    // matched exactly, or else
    std::regex pattern;  // matched in full
    std::function<void(Api&, std::shared_ptr<ServerRequest>, Respond)> answer;
};

// A failing store answers 503 and says so in the log; what was kept stays kept.
void store_failed(const ServerRequest& req, ServerResponse& res, const std::exception& error) {
    std::fprintf(stderr, "kelvaran-server: %s %s: %s\n", req.method.c_str(), req.path.c_str(), error.what());
    res = ServerResponse();
    json body = {{"error", "the server cannot answer that right now; try again later"}};
    if (req.path == "/api/runs") body["judged"] = false;
    send_json(res, 503, body);
}

// A route that answers before it returns.
std::function<void(Api&, std::shared_ptr<ServerRequest>, Respond)> at_once(SyncRoute route) {
    return [route](Api& api, std::shared_ptr<ServerRequest> req, Respond respond) {
        ServerResponse res;
        try {
            route(api, *req, res);
        } catch (const std::exception& error) {
            store_failed(*req, res, error);
        }
        respond(std::move(res));
    };
}

// A route that waits for the store: it runs on a worker, so the connections' threads never wait.
std::function<void(Api&, std::shared_ptr<ServerRequest>, Respond)> on_worker(
    std::function<void(Api&, std::shared_ptr<ServerRequest>, Respond)> route) {
    return [route](Api& api, std::shared_ptr<ServerRequest> req, Respond respond) {
        boost::asio::post(api.store_work, [route, &api, req, respond] { route(api, req, respond); });
    };
}

// An upload waits for its replay in the queue, holding neither a thread nor anything of the
// connection's but its socket; its answer goes out once the check is done.
void upload_run(Api& api, std::shared_ptr<ServerRequest> req, Respond respond) {
    ServerResponse res;
    std::optional<UploadStart> start;
    try {
        start = start_upload(api, *req, res);
    } catch (const std::exception& error) {
        store_failed(*req, res, error);
    }
    if (!start) return respond(std::move(res));
    const bool queued =
        api.checks.submit(req->body, [&api, req, start = *start, respond](const ReplayVerdict& verdict) {
            ServerResponse res;
            try {
                finish_upload(api, *req, start, verdict, res);
            } catch (const std::exception& error) {
                store_failed(*req, res, error);
            }
            respond(std::move(res));
        });
    if (queued) return;
    res.set_header("Retry-After", "30");
    refuse(*req, res, 503, "too many uploads are waiting for their check; try again in a minute");
    respond(std::move(res));
}

std::vector<Route> routes() {
    std::vector<Route> all;
    all.push_back({"POST", "/api/players", {}, on_worker(at_once(create_player))});
    all.push_back({"POST", "/api/daily/ticket", {}, on_worker(at_once(issue_ticket))});
    all.push_back({"POST", "/api/runs", {}, on_worker(upload_run)});
    all.push_back({"GET", "/api/daily", {}, at_once([](Api&, const ServerRequest&, ServerResponse& res) {
                       const int64_t now = unix_now();
                       send_json(res, 200, {{"date", utc_date(now)}, {"closes", rfc3339(day_closes(now))}});
                       res.set_header("Cache-Control", "no-cache");
                   })});
    // The board alone comes from the cache at once; a player's own place reads the store, on a worker.
    const auto shared_board = at_once([](Api& api, const ServerRequest& req, ServerResponse& res) {
        if (const auto date = board_date(req.get_param_value("date"), req, res))
            answer_encoded(req, res, *board_views(api, *date).json, board_cache_control(*date));
    });
    const auto own_board = on_worker(at_once([](Api& api, const ServerRequest& req, ServerResponse& res) {
        const auto date = board_date(req.get_param_value("date"), req, res);
        if (!date) return;
        // A player's own place is theirs alone: no shared cache keeps it.
        res.set_header("Cache-Control", "private, no-store");
        if (const auto player = signed_in(api, req, res))
            send_answer(req, res, board_with_me(api.store, *player, *date, *board_views(api, *date).json->plain));
    }));
    all.push_back({"GET",
                   "/api/board",
                   {},
                   [shared_board, own_board](Api& api, std::shared_ptr<ServerRequest> req, Respond respond) {
                       (req->has_param("me") ? own_board : shared_board)(api, std::move(req), std::move(respond));
                   }});
    all.push_back(
        {"GET", "/api/places", {}, on_worker(at_once([](Api& api, const ServerRequest& req, ServerResponse& res) {
             res.set_header("Cache-Control", "private, no-store");
             std::optional<Player> player;
             if (req.has_header("Authorization") && !(player = signed_in(api, req, res))) return;
             if (auto date = board_date(req.get_param_value("date"), req, res))
                 send_answer(req, res, places_answer(api.store, player, *date, unix_now()));
         }))});
    all.push_back({"GET", "", std::regex(R"(/player/(\d{1,18}))"),
                   on_worker(at_once([](Api& api, const ServerRequest& req, ServerResponse& res) {
                       send_answer(req, res,
                                   player_page_answer(api.store, std::stoll(req.matches[1].str()), unix_now()));
                       res.set_header("Cache-Control", "public, max-age=60");
                   }))});
    all.push_back({"POST",
                   "/api/players/code",
                   {},
                   on_worker(at_once([](Api& api, const ServerRequest& req, ServerResponse& res) {
                       if (!within_rate(api, api.players_by_address, req.remote_addr, req, res)) return;
                       if (const auto player = signed_in(api, req, res))
                           send_answer(req, res, device_code_answer(api.store, *player, unix_now()));
                   }))});
    all.push_back({"POST",
                   "/api/players/join",
                   {},
                   on_worker(at_once([](Api& api, const ServerRequest& req, ServerResponse& res) {
                       if (within_rate(api, api.players_by_address, req.remote_addr, req, res))
                           send_answer(req, res, join_answer(api.store, req.body, unix_now()));
                   }))});
    all.push_back({"POST",
                   "/api/players/forget",
                   {},
                   on_worker(at_once([](Api& api, const ServerRequest& req, ServerResponse& res) {
                       if (signed_in(api, req, res))
                           send_answer(
                               req, res,
                               forget_answer(api.store, sha256_hex(req.get_header_value("Authorization").substr(7))));
                   }))});
    all.push_back({"GET", "", std::regex(R"(/api/runs/(\d{1,18})\.krec)"),
                   on_worker(at_once([](Api& api, const ServerRequest& req, ServerResponse& res) {
                       const auto bytes = api.store.recording(std::stoll(req.matches[1].str()));
                       if (!bytes) {
                           refuse(req, res, 404, "no such run");
                           return res.set_header("Cache-Control", "no-store");
                       }
                       // A run may be hidden later: caches keep it for minutes, not a day.
                       // The type a desktop knows recordings by, so a browser hands the download to the game.
                       answer_encoded(req, res, *identity_body(*bytes, "application/x-kelvaran-recording"),
                                      "public, max-age=300");
                   }))});
    all.push_back({"GET", "", std::regex(R"(/board(?:/([^/]{1,32}))?/?)"),
                   at_once([](Api& api, const ServerRequest& req, ServerResponse& res) {
                       if (auto date = board_date(req.matches[1].str(), req, res))
                           answer_encoded(req, res, *board_views(api, *date).html, board_cache_control(*date));
                       else
                           res.set_content("<!DOCTYPE html><title>Kelvaran</title><p>A date is written YYYY-MM-DD.</p>",
                                           "text/html; charset=utf-8");
                   })});
    return all;
}

void answer(Api& api, const std::vector<Route>& all, std::shared_ptr<ServerRequest> req, Respond respond) {
    const std::string& method = req->method == "HEAD" ? std::string("GET") : req->method;
    for (const Route& route : all) {
        if (route.method != method) continue;
        if (route.path.empty() ? !std::regex_match(req->path, req->matches, route.pattern) : route.path != req->path)
            continue;
        return route.answer(api, std::move(req), std::move(respond));
    }
    ServerResponse res;
    if (method == "GET" && api.page_files.answer(*req, res)) return respond(std::move(res));
    refuse(*req, res, 404, "there is nothing at " + req->path.substr(0, 100));
    respond(std::move(res));
}

}  // namespace

HttpRoutes make_routes(Store& store, const std::string& secret, const ServerOptions& options) {
    auto api = std::make_shared<Api>(store, secret, options);
    // Another process's upload or a --hide: this process's cache forgets that board at once.
    store.watch_boards([weak = std::weak_ptr<Api>(api)](const std::string& date) {
        if (const auto live = weak.lock()) live->boards.forget(date);
    });
    auto all = std::make_shared<const std::vector<Route>>(routes());
    HttpRoutes out;
    out.handle = [api, all](std::shared_ptr<ServerRequest> req, Respond respond) {
        answer(*api, *all, std::move(req), std::move(respond));
    };
    out.body_limit = body_limit;
    out.before_body = before_the_body;
    out.refusal_body = transport_refusal;
    return out;
}

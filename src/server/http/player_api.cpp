/*
 * Turns the store's records of players, runs and one-time codes into finished answers, JSON for
 * the API and HTML for the player page. No state is kept here between calls: the store and the
 * present time come in as arguments. A second device joins in two steps: device_code_answer stores
 * the hash of a fresh code, then join_answer cleans up what was typed, hashes it the same way and
 * trades it for a new token. Both steps must agree on the alphabet, length and hash, or no code
 * would match.
 */
#include "http/player_api.h"

#include <nlohmann/json.hpp>

#include "daily/daily_seed.h"
#include "pages/player_page.h"
#include "players/player_days.h"
#include "players/player_names.h"
#include "players/tokens.h"

namespace {

using nlohmann::json;

constexpr int PLACES_TOP = 10;
// A year and more of days: the page and the streaks look no further back.
constexpr int PLAYER_DAYS_KEPT = 400;

// Eight letters and digits no one misreads (no 0/O, 1/I): 40 bits, for ten minutes, rate-limited.
constexpr std::string_view CODE_LETTERS = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
// The dash placed after the fourth letter and the wording of join_answer's refusal both assume
// eight.
constexpr std::size_t CODE_LENGTH = 8;
constexpr int64_t CODE_SECONDS = 600;

PlayerApiAnswer json_answer(int status, const json& body) {
    // The replace handler swaps invalid UTF-8, in a name for instance, for U+FFFD; the default
    // handler would throw.
    return {status, "application/json", body.dump(-1, ' ', false, json::error_handler_t::replace), ""};
}

PlayerApiAnswer refusal(int status, const std::string& why) {
    PlayerApiAnswer answer = json_answer(status, {{"error", why}});
    answer.why = why;
    return answer;
}

// The code as typed, without its dash, spaces or small letters; "" when it cannot be one.
std::string typed_code(const std::string& typed) {
    std::string code;
    for (char c : typed) {
        if (c == '-' || c == ' ') continue;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        // Runs after the capitals are made, so "abcd-efgh" gives "ABCDEFGH". A ninth letter
        // refuses the whole code instead of being cut off.
        if (CODE_LETTERS.find(c) == std::string_view::npos || code.size() == CODE_LENGTH) return "";
        code += c;
    }
    return code.size() == CODE_LENGTH ? code : "";
}

std::string recording_link(int64_t run) { return "/api/runs/" + std::to_string(run) + ".krec"; }

json run_json(const PlayerRun& run) {
    return {{"date", run.date},
            {"rank", run.rank},
            {"of", run.of},
            {"score", run.score},
            {"level", run.level},
            {"played_seconds", run.played_seconds},
            {"recording", recording_link(run.run)}};
}

}  // namespace

PlayerApiAnswer places_answer(Store& store, const std::optional<Player>& player, const std::string& date, int64_t now) {
    const std::string today = utc_date(now);
    json top = json::array();
    for (const BoardEntry& entry : store.board(date, PLACES_TOP))
        top.push_back({{"rank", entry.rank},
                       {"name", entry.name},
                       {"tag", player_tag(entry.player_id)},
                       {"score", entry.score},
                       {"level", entry.level}});
    json body = {{"date", date},
                 {"today", today},
                 {"closes_in", day_closes(now) - now},
                 {"of", store.board_count(date)},
                 {"top", top}};
    // Without a player both "player" and "me" are absent; a signed-in player with no run that day
    // gets "me" as null.
    if (player) {
        const auto runs = store.player_runs(player->id, "", PLAYER_DAYS_KEPT);
        const PlayerDays days = player_days(runs, today);
        json me = nullptr;
        for (const PlayerRun& run : runs)
            if (run.date == date) me = run_json(run);
        // The window is 400 days counting today, so it begins at today - 399; just an earlier date
        // costs a second query. Dates are compared as text, so their text order must be their day
        // order.
        if (me.is_null() && date < date_after(today, -PLAYER_DAYS_KEPT + 1))
            if (const auto old = store.player_runs(player->id, date, 1); !old.empty()) me = run_json(old[0]);
        body["player"] = {{"id", player->id},      {"name", player->name},
                          {"streak", days.streak}, {"best_streak", days.best_streak},
                          {"days", days.days},     {"best", days.best ? run_json(*days.best) : json(nullptr)}};
        body["me"] = me;
    }
    return json_answer(200, body);
}

PlayerApiAnswer board_with_me(Store& store, const Player& player, const std::string& date,
                              const std::string& board_json) {
    // This parse throws on bad input, so board_json must be valid JSON with an object at the top.
    json body = json::parse(board_json);
    const auto runs = store.player_runs(player.id, date, 1);
    body["me"] = runs.empty() ? json(nullptr) : run_json(runs[0]);
    return json_answer(200, body);
}

PlayerApiAnswer device_code_answer(Store& store, const Player& player, int64_t now) {
    const std::string bytes = random_hex(CODE_LENGTH);
    std::string code;
    // Two hex digits make each letter: "2b" is 43, and 43 % 32 = 11 gives 'M'. As 256 is a
    // multiple of the 32 letters, the remainder favours none of them.
    for (std::size_t i = 0; i < CODE_LENGTH; ++i)
        code += CODE_LETTERS[std::stoi(bytes.substr(2 * i, 2), nullptr, 16) % CODE_LETTERS.size()];
    // The store is handed the hash alone; the readable code exists just in this answer.
    store.add_device_code(sha256_hex(code), player.id, now + CODE_SECONDS);
    return json_answer(201, {{"code", code.substr(0, 4) + "-" + code.substr(4)}, {"expires_in", CODE_SECONDS}});
}

PlayerApiAnswer join_answer(Store& store, const std::string& body, int64_t now) {
    // With exceptions off, malformed JSON yields a discarded value, which fails is_object() below
    // and becomes a 400.
    const json request = json::parse(body, nullptr, false);
    if (!request.is_object() || request.size() != 1 || !request.contains("code") || !request["code"].is_string())
        return refusal(400, "the request needs a \"code\" and nothing else");
    const std::string code = typed_code(request["code"].get<std::string>());
    if (code.empty()) return refusal(400, "a code is eight letters and digits, like ABCD-EFGH");
    const std::string token = random_hex(16);
    const auto player = store.take_device_code(sha256_hex(code), now, sha256_hex(token));
    if (!player) return refusal(404, "this code is not known, was used already or has run out");
    return json_answer(201, {{"player", token}, {"name", player->name}});
}

PlayerApiAnswer forget_answer(Store& store, const std::string& token_hash) {
    if (!store.forget_token(token_hash)) return refusal(404, "this token names no player");
    return json_answer(200, {{"forgotten", true}});
}

PlayerApiAnswer player_page_answer(Store& store, int64_t player_id, int64_t now) {
    const auto player = store.player_by_id(player_id);
    // Built by hand because refusal() would send JSON where a page is expected.
    if (!player)
        return {404, "text/html; charset=utf-8",
                "<!DOCTYPE html><title>Kelvaran</title><p>There is no such player.</p>", "no such player"};
    // The same arguments as in places_answer, so the page and the API count streaks from the same
    // runs.
    const auto runs = store.player_runs(player_id, "", PLAYER_DAYS_KEPT);
    return {200, "text/html; charset=utf-8", player_page(*player, runs, player_days(runs, utc_date(now))), ""};
}

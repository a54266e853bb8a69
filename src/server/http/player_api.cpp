#include "http/player_api.h"

#include <nlohmann/json.hpp>

#include "daily/daily_seed.h"
#include "pages/player_page.h"
#include "players/player_days.h"

namespace {

using nlohmann::json;

constexpr int PLACES_TOP = 10;
// A year and more of days: the page and the streaks look no further back.
constexpr int PLAYER_DAYS_KEPT = 400;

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
        top.push_back({{"rank", entry.rank}, {"name", entry.name}, {"score", entry.score}, {"level", entry.level}});
    json body = {{"date", date},
                 {"today", today},
                 {"closes_in", day_closes(now) - now},
                 {"of", store.board_count(date)},
                 {"top", top}};
    if (player) {
        const auto runs = store.player_runs(player->id, "", PLAYER_DAYS_KEPT);
        const PlayerDays days = player_days(runs, today);
        json me = nullptr;
        for (const PlayerRun& run : runs)
            if (run.date == date) me = run_json(run);
        if (me.is_null() && date < date_after(today, -PLAYER_DAYS_KEPT + 1))
            if (const auto old = store.player_runs(player->id, date, 1); !old.empty()) me = run_json(old[0]);
        body["player"] = {{"id", player->id},      {"name", player->name},
                          {"streak", days.streak}, {"best_streak", days.best_streak},
                          {"days", days.days},     {"best", days.best ? run_json(*days.best) : json(nullptr)}};
        body["me"] = me;
    }
    return {200, "application/json", body.dump(-1, ' ', false, json::error_handler_t::replace)};
}

PlayerApiAnswer player_page_answer(Store& store, int64_t player_id, int64_t now) {
    const auto player = store.player_by_id(player_id);
    if (!player)
        return {404, "text/html; charset=utf-8",
                "<!DOCTYPE html><title>Kelvaran</title><p>There is no such player.</p>"};
    const auto runs = store.player_runs(player_id, "", PLAYER_DAYS_KEPT);
    return {200, "text/html; charset=utf-8", player_page(*player, runs, player_days(runs, utc_date(now)))};
}

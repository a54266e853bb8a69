/*
 * Turns dates into day numbers and back, and sums up a player's runs in one pass. Counting in
 * whole days makes "the day before" a plain subtraction, across months and years too. player_days
 * relies on its input being latest first with one run a day.
 */
#include "players/player_days.h"

#include <ctime>

#include "daily/daily_seed.h"

int64_t day_number(const std::string& date) {
    tm parts{};
    parts.tm_year = std::stoi(date.substr(0, 4)) - 1900;
    parts.tm_mon = std::stoi(date.substr(5, 2)) - 1;
    parts.tm_mday = std::stoi(date.substr(8, 2));
    // timegm reads the parts as UTC midnight, so the division by 86400 leaves no remainder.
    return static_cast<int64_t>(timegm(&parts)) / 86400;
}

std::string date_after(const std::string& date, int64_t days) { return utc_date((day_number(date) + days) * 86400); }

namespace {

// The date settles what score, level and time leave equal, so the choice of the best run does not
// hang on the order of the list.
bool better(const PlayerRun& a, const PlayerRun& b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.level != b.level) return a.level > b.level;
    if (a.played_seconds != b.played_seconds) return a.played_seconds < b.played_seconds;
    return a.date < b.date;
}

}  // namespace

PlayerDays player_days(const std::vector<PlayerRun>& latest_first, const std::string& today) {
    PlayerDays days;
    const int64_t today_number = day_number(today);
    int64_t run_length = 0, previous = 0;
    bool still_current = true;
    // With today as day 10 and runs on days 9, 8 and 6, the streak is 2, the longest 2 and the
    // days 3.
    for (const PlayerRun& run : latest_first) {
        const int64_t day = day_number(run.date);
        if (day > today_number) continue;  // a clock set back: a day not yet come counts for nothing
        ++days.days;
        if (!days.best || better(run, *days.best)) days.best = run;
        run_length = run_length > 0 && day == previous - 1 ? run_length + 1 : 1;
        // A gap ends the current streak for good, while run_length goes on counting older rows of
        // days for best_streak.
        if (run_length == 1 && days.days > 1) still_current = false;
        if (days.days == 1) still_current = day >= today_number - 1;
        if (still_current) days.streak = run_length;
        if (run_length > days.best_streak) days.best_streak = run_length;
        previous = day;
    }
    return days;
}

#pragma once
// What the boards say of one player over the days: the days in a row, the best of them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "storage/store.h"

struct PlayerDays {
    // Days played in a row up to today, or up to yesterday while today is not played yet.
    int64_t streak = 0;
    int64_t best_streak = 0;
    int64_t days = 0;
    std::optional<PlayerRun> best;  // score, then level, then less time, then the earlier day
};

// From the player's ranked runs, one a day, latest day first.
PlayerDays player_days(const std::vector<PlayerRun>& latest_first, const std::string& today);
// Days since 1970-01-01 of a "YYYY-MM-DD" date; the caller has checked it.
int64_t day_number(const std::string& date);
// The date `days` days after (or before) this one.
std::string date_after(const std::string& date, int64_t days);

#pragma once
// The line a player shares after a daily game: the day, how far they came, their place, the run.
#include <string>

#include "daily/daily_server.h"

// "Kelvaran daily 2027-01-02 · level 3 · 1,490 points · 7th of 212 · SERVER/?replay=/api/runs/N.krec",
// in UTF-8; "" when the player has no ranked run that day.
std::string share_line(const std::string& server, const DayPlaces& places);
// 1,490
std::string grouped_number(uint64_t value);
// 1st, 2nd, 3rd, 4th, 11th, 21st
std::string ordinal(uint64_t value);

#pragma once
// The ways from one day's board to the others: today, yesterday, the week before, and a calendar
// of the date's month with every day up to today a link.
#include <string>

std::string board_links(const std::string& date, const std::string& today);

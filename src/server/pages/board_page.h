#pragma once
// A day's board as a plain HTML page: no scripts needed, every name escaped.
#include <string>
#include <vector>

#include "storage/store.h"

// `seed` is published for days that have closed, "" for today's.
std::string board_page(const std::string& date, const std::string& today, const std::string& seed,
                       const std::vector<BoardEntry>& entries);
// Text made safe inside HTML elements and quoted attributes.
std::string escape_html(const std::string& text);
// "m:ss" of a play time, as the boards show it.
std::string play_time_text(double seconds);

/*
 * Turns a player's place on a day's board into one line of UTF-8 text, with stateless helpers that
 * format the score and the rank.
 */
#include "daily/share_line.h"

namespace {

constexpr const char* DOT = " \xC2\xB7 ";  // U+00B7, the middle dot

}  // namespace

std::string grouped_number(uint64_t value) {
    const std::string digits = std::to_string(value);
    std::string grouped;
    for (std::size_t at = 0; at < digits.size(); ++at) {
        // A comma goes in where the digits left are a multiple of three: 1490 gets one at index 1,
        // with 3 left. Index 0 is skipped, so 100 gains no leading comma.
        if (at > 0 && (digits.size() - at) % 3 == 0) grouped += ',';
        grouped += digits[at];
    }
    return grouped;
}

std::string ordinal(uint64_t value) {
    const uint64_t tens = value % 100, units = value % 10;
    // 11 to 13 are tested before the last digit, so 111 gives 111th while 121 gives 121st.
    const char* suffix = tens >= 11 && tens <= 13 ? "th"
                         : units == 1             ? "st"
                         : units == 2             ? "nd"
                         : units == 3             ? "rd"
                                                  : "th";
    return std::to_string(value) + suffix;
}

std::string share_line(const std::string& server, const DayPlaces& places) {
    if (!places.has_me) return "";
    std::string base = server;
    while (!base.empty() && base.back() == '/') base.pop_back();
    std::string line = "Kelvaran daily " + places.date;
    line.append(DOT).append("level ").append(std::to_string(places.me.level));
    line.append(DOT).append(grouped_number(places.me.score)).append(places.me.score == 1 ? " point" : " points");
    line.append(DOT).append(ordinal(places.me.rank)).append(" of ").append(std::to_string(places.of));
    line.append(DOT).append(base).append("/?replay=").append(places.me_recording);
    return line;
}

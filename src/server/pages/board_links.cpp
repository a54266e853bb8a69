/*
 * Builds the links of a board page: a line of recent days, then a month's calendar laid out as a
 * table. Days are handled as "YYYY-MM-DD" text, stepped with date_after and compared as strings,
 * which orders them rightly because the width is fixed. Both dates must already be well formed,
 * since their parts are cut out by position.
 */
#include "pages/board_links.h"

#include "players/player_days.h"

namespace {

// Appended piece by piece: GCC 12 warns of a false overlap on "literal" + std::string here.
void add_day_link(std::string& html, const std::string& date, const std::string& text) {
    html.append("<a href=\"/board/").append(date).append("\">").append(text).append("</a>");
}

const char* const MONTHS[] = {"January", "February", "March",     "April",   "May",      "June",
                              "July",    "August",   "September", "October", "November", "December"};

void add_calendar(std::string& html, const std::string& date, const std::string& today) {
    const std::string first = date.substr(0, 8) + "01";
    const int month = std::stoi(date.substr(5, 2));
    // 1970-01-01 was a Thursday; the calendar's weeks begin on Monday.
    const int64_t lead = (day_number(first) + 3) % 7;
    html += "<table class=\"calendar\"><caption>";
    // The day before the 1st lies in the previous month, and its first eight characters plus "01"
    // give that month's first day.
    add_day_link(html, date_after(first, -1).substr(0, 8) + "01", "&lsaquo;");
    html.append(" ").append(MONTHS[month - 1]).append(" ").append(date.substr(0, 4));
    // Adding 31 days to the 1st lands in the next month whatever the length: 2027-02-01 gives
    // 2027-03-04, cut back to 2027-03-01.
    const std::string next = date_after(first, 31).substr(0, 8) + "01";
    if (next <= today) {
        html += " ";
        add_day_link(html, next, "&rsaquo;");
    }
    html += "</caption><tr><th>Mo</th><th>Tu</th><th>We</th><th>Th</th><th>Fr</th><th>Sa</th><th>Su</th></tr><tr>";
    // Empty cells push the 1st under its weekday: a month that starts on a Thursday gets three.
    for (int64_t i = 0; i < lead; ++i) html += "<td></td>";
    int64_t column = lead;
    // Runs while the day still shares the "YYYY-MM-" of the 1st, so no table of month lengths is
    // needed.
    for (std::string day = first; day.compare(0, 8, first, 0, 8) == 0; day = date_after(day, 1)) {
        // The row is broken before a cell, not after the seventh, so a month ending on a Sunday
        // leaves no empty row.
        if (column == 7) {
            html += "</tr><tr>";
            column = 0;
        }
        const std::string number = std::to_string(std::stoi(day.substr(8, 2)));
        html += "<td>";
        if (day == date)
            html.append("<b>").append(number).append("</b>");
        else if (day <= today)
            add_day_link(html, day, number);
        else
            html += number;
        html += "</td>";
        ++column;
    }
    html += "</tr></table>\n";
}

}  // namespace

std::string board_links(const std::string& date, const std::string& today) {
    std::string html = "<p>";
    add_day_link(html, today, "Today");
    html += " &middot; ";
    add_day_link(html, date_after(today, -1), "Yesterday");
    html += " &middot; The week:";
    // Goes from seven days back to yesterday, oldest first, each link showing only its "MM-DD".
    for (int back = 7; back >= 1; --back) {
        const std::string day = date_after(today, -back);
        html += " ";
        add_day_link(html, day, day.substr(5));
    }
    html += " &middot; <a href=\"/\">Play</a></p>\n";
    add_calendar(html, date, today);
    return html;
}

/*
 * Writes a day's board as one HTML string, along with two helpers that the player's page uses too.
 * board_page puts down the head, the seed if there is one, and then either a table with a row per
 * entry or a line saying there are none. Rows keep the order and the ranks they come with; nothing
 * is sorted here.
 */
#include "pages/board_page.h"

#include <cstdio>

#include "players/player_names.h"

// Each character is looked at once and the output is never read again, so the '&' of a replacement
// is not escaped a second time: "<b>" becomes "&lt;b&gt;".
std::string escape_html(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            // Quotes are replaced too, so the text can stand inside an attribute quoted either
            // way.
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string play_time_text(double seconds) {
    // Fractions are cut off and a negative time shows as 0:00. Minutes are not carried into hours:
    // 125.9 seconds gives 2:05 and 3725 gives 62:05.
    const long whole = seconds < 0 ? 0 : static_cast<long>(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

std::string board_page(const std::string& date, const std::string& today, const std::string& seed,
                       const std::vector<BoardEntry>& entries) {
    const std::string title = date == today ? "Today's maze, " + date : "The maze of " + date;
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
        "<title>Kelvaran: " +
        title +
        "</title><style>body{font-family:monospace;background:#000;color:#ff5;margin:2em}"
        "table{border-collapse:collapse}td,th{padding:.2em .8em;text-align:right}td.name{text-align:left}"
        "a{color:#5ff}.tag{color:#888}</style></head><body>\n<h1>" +
        title + "</h1>\n";
    // Whether the seed is shown rests on the caller alone: any text that is not empty is printed,
    // even when date is today.
    if (!seed.empty()) page += "<p>This day has closed; its seed was " + seed + ".</p>\n";
    if (entries.empty()) {
        page += "<p>No verified runs yet.</p>\n";
    } else {
        page +=
            "<table><thead><tr><th>Rank</th><th>Name</th><th>Score</th><th>Level</th><th>Time played</th>"
            "<th>Run</th></tr></thead><tbody>\n";
        for (const BoardEntry& entry : entries) {
            // The name is text a player typed, so it is escaped; the tag is hex digits and the
            // other cells are made from numbers. The cells must keep the order of the headings
            // above.
            page += "<tr><td>" + std::to_string(entry.rank) + "</td><td class=\"name\">" + escape_html(entry.name) +
                    " <span class=\"tag\">#" + player_tag(entry.player_id) + "</span></td><td>" +
                    std::to_string(entry.score) + "</td><td>" + std::to_string(entry.level) + "</td><td>" +
                    play_time_text(entry.played_seconds) + "</td><td><a href=\"/?replay=/api/runs/" +
                    std::to_string(entry.run) + ".krec\">watch</a></td></tr>\n";
        }
        page += "</tbody></table>\n";
    }
    page += "<p><a href=\"/board\">Today</a> &middot; <a href=\"/\">Play</a></p>\n</body></html>\n";
    return page;
}

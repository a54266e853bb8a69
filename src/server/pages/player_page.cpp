/*
 * Writes a player's page as one HTML string: the day counts, the best run and a table of runs.
 * Both tables are put together from TABLE_HEAD and run_row, so they share their columns. The
 * counts and the best run come worked out in `days`, while the list comes from `runs`, and neither
 * is checked against the other here.
 */
#include "pages/player_page.h"

#include "pages/board_page.h"

namespace {

// One row for either table; its six cells must match the headings in TABLE_HEAD.
std::string run_row(const PlayerRun& run) {
    return "<tr><td><a href=\"/board/" + run.date + "\">" + run.date + "</a></td><td>" + std::to_string(run.rank) +
           " of " + std::to_string(run.of) + "</td><td>" + std::to_string(run.score) + "</td><td>" +
           std::to_string(run.level) + "</td><td>" + play_time_text(run.played_seconds) +
           "</td><td><a href=\"/?replay=/api/runs/" + std::to_string(run.run) + ".krec\">watch</a></td></tr>\n";
}

// Leaves the table and its body open, so whoever uses it must add the closing tags after the rows.
const char* const TABLE_HEAD =
    "<table><thead><tr><th>Day</th><th>Place</th><th>Score</th><th>Level</th><th>Time played</th><th>Run</th>"
    "</tr></thead><tbody>\n";

}  // namespace

std::string player_page(const Player& player, const std::vector<PlayerRun>& runs, const PlayerDays& days) {
    // Escaped once here, because the name goes into both the title and the heading.
    const std::string name = escape_html(player.name);
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
        "<title>Kelvaran: " +
        name +
        "</title><style>body{font-family:monospace;background:#000;color:#ff5;margin:2em}"
        "table{border-collapse:collapse}td,th{padding:.2em .8em;text-align:right}a{color:#5ff}</style></head><body>\n"
        "<h1>" +
        name + "</h1>\n<p>Days in a row: " + std::to_string(days.streak) +
        " &middot; longest: " + std::to_string(days.best_streak) +
        " &middot; days played: " + std::to_string(days.days) + "</p>\n";
    // The best run is optional and is read only when there is one; without it the whole section is
    // left out.
    if (days.best) page += "<h2>Best run</h2>\n" + std::string(TABLE_HEAD) + run_row(*days.best) + "</tbody></table>\n";
    if (runs.empty()) {
        page += "<p>No ranked runs yet.</p>\n";
    } else {
        page += "<h2>Days</h2>\n" + std::string(TABLE_HEAD);
        // Rows come out in the order the caller gave.
        for (const PlayerRun& run : runs) page += run_row(run);
        page += "</tbody></table>\n";
    }
    page += "<p><a href=\"/board\">Today's board</a> &middot; <a href=\"/\">Play</a></p>\n</body></html>\n";
    return page;
}

/*
 * Shows one day's board and lets the player step from day to day. Each pass of the outer loop in
 * board_screen draws a waiting frame, asks the server, and draws either the places or the reason
 * there are none; the inner loop then waits for a key. An arrow key only changes the date and
 * breaks out, so the next pass does the fetching and drawing. The date and today's date are
 * replaced by the server's after each good answer, and the civil-calendar helpers work out the
 * neighbouring day.
 */
#include "daily/board_screen.h"

#include <cstdio>

#include "base/colors.h"
#include "base/key_waits.h"
#include "base/keys.h"
#include "base/text.h"
#include "daily/daily_config.h"
#include "daily/daily_server.h"
#include "daily/share_line.h"
#include "platform/platform.h"

namespace {

constexpr std::string_view HEADING = "T H E   D A Y ' S   B O A R D";
// The gaps follow the columns below: NAME starts 8 characters in, LEVEL 36 and SCORE 48. Change
// them together.
constexpr std::string_view COLUMN_TITLES = "PLACE   NAME                        LEVEL       SCORE";
// The first two codes are the left and right arrows of code page 437.
constexpr std::string_view FOOTER = "\x1B \x1A Earlier and later days.          Press Esc to return.";
constexpr int TABLE_COLUMN = 24;
constexpr int NAME_COLUMN = TABLE_COLUMN + 8;
// A name of 20 characters fills columns 32 to 51, so the tag at 53 keeps a blank before it; a tag
// of 6 ends at 58, short of the level at 60.
constexpr int TAG_COLUMN = NAME_COLUMN + 21;
constexpr int LEVEL_COLUMN = TABLE_COLUMN + 36;
constexpr int SCORE_COLUMN = TABLE_COLUMN + 48;
constexpr int PLACE_ROW = 47;

// The tenth entry (at = 9) lands on row 44, still above PLACE_ROW; read_places refuses a longer
// list.
int entry_row(int at) { return 26 + 2 * at; }

void print_at(int row, int column, std::string_view text) {
    sys_locate(row, column);
    sys_print(text, false);
}

// Unlike the say of the other daily screens, this one cuts a long line at the screen's width
// instead of wrapping it, so it can't run into the fixed rows below. The colour stays set
// afterwards.
void say(int row, const std::string& line, uint32_t color = COLOR_WHITE) {
    sys_set_colors(color, COLOR_BLACK);
    print_centered(row, line.substr(0, TEXT_COLUMNS));
}

// The screen's frame: heading, rules, footer; the rest is the day's.
void frame(const std::string& title) {
    sys_clear_screen();
    // Character 196 is the horizontal line of code page 437.
    const std::string rule(60, static_cast<char>(196));
    sys_set_colors(COLOR_MAGENTA, COLOR_BLACK);
    print_centered(18, HEADING);
    sys_set_colors(COLOR_BLUE, COLOR_BLACK);
    print_centered(19, rule);
    print_centered(53, rule);
    say(21, title);
    say(63, std::string(FOOTER));
}

// An empty date means the server has not yet said which day it is.
std::string day_title(const std::string& date, const std::string& today) {
    if (date.empty()) return "Today's maze";
    return date == today ? "Today's maze, " + date : "The maze of " + date;
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's civil calendar).
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, so January and February belong to the year before and a leap
    // day falls at its end.
    y -= m <= 2;
    // Division truncates toward zero; the shift by 399 makes it round down for negative years.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Days before the month, with March as month 0: April gives (153 + 2) / 5 = 31.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01: era 4, year 369 of it, day 306, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The date `days` days from this one; the server has checked it is a real date.
std::string date_after(const std::string& date, int days) {
    // The cuts at 0, 5 and 8 need the YYYY-MM-DD shape, and stoi throws where it finds no digits;
    // dates from the server have passed is_date.
    const int64_t z = days_from_civil(std::stoi(date.substr(0, 4)), static_cast<unsigned>(std::stoi(date.substr(5, 2))),
                                      static_cast<unsigned>(std::stoi(date.substr(8, 2)))) +
                      days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Taking out the leap days first keeps the last day of a leap year from counting as a new
    // year. One day before 2024-03-01 gives doe 8765, hence year 23, day 365, and in the end
    // 2024-02-29.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
    char text[24];
    // The zero padding matters: board_screen compares dates as strings, which follows the calendar
    // only at a fixed width.
    std::snprintf(text, sizeof text, "%04lld-%02u-%02u", static_cast<long long>(y), m, d);
    return text;
}

// Rounds up to whole minutes, so 1 second reads "1 min" and 3541 seconds read "1 h 0 min".
std::string time_left(uint64_t seconds) {
    const uint64_t minutes = (seconds + 59) / 60;
    if (minutes < 60) return std::to_string(minutes) + " min";
    return std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min";
}

// The line as the text grid shows it: the middle dot in code page 437.
std::string on_screen(const std::string& line) {
    std::string shown;
    for (std::size_t at = 0; at < line.size(); ++at) {
        // The dot is two bytes in UTF-8 but one character on the grid; folding it into one also
        // keeps the centring right, and the extra step below passes its second byte.
        const bool dot = line.compare(at, 2, "\xC2\xB7") == 0;
        shown += dot ? '\xFA' : line[at];
        at += dot ? 1 : 0;
    }
    return shown;
}

void draw_places(const DayPlaces& places) {
    frame(day_title(places.date, places.today));
    sys_set_colors(COLOR_WHITE, COLOR_BLACK);
    print_at(24, TABLE_COLUMN, COLUMN_TITLES);
    if (places.top.empty()) say(entry_row(0), "No verified runs on this day yet.", COLOR_CYAN);
    for (std::size_t at = 0; at < places.top.size(); ++at) {
        const PlaceLine& line = places.top[at];
        const int row = entry_row(static_cast<int>(at));
        sys_set_colors(at % 2 == 0 ? COLOR_DARK_CYAN : COLOR_CYAN, COLOR_BLACK);
        print_at(row, TABLE_COLUMN, std::to_string(line.rank));
        print_at(row, NAME_COLUMN, line.name);
        if (!line.tag.empty()) print_at(row, TAG_COLUMN, line.tag);
        print_at(row, LEVEL_COLUMN, std::to_string(line.level));
        print_at(row, SCORE_COLUMN, std::to_string(line.score));
    }
    if (!places.has_player) {
        say(PLACE_ROW, "Play the daily maze (D on the title) to be on the board.", COLOR_YELLOW);
    } else {
        // has_me can only be set along with has_player, because read_places stops early when the
        // answer has no player.
        if (places.has_me)
            say(PLACE_ROW,
                "Your place: " + ordinal(places.me.rank) + " of " + std::to_string(places.of) + ", level " +
                    std::to_string(places.me.level) + ", " + std::to_string(places.me.score) + " points.",
                COLOR_GREEN);
        else
            say(PLACE_ROW, "You have no ranked run on this day.", COLOR_YELLOW);
        say(PLACE_ROW + 2, "Days in a row: " + std::to_string(places.streak) + "     Longest: " +
                               std::to_string(places.best_streak) + "     Days played: " + std::to_string(places.days));
        if (places.has_best)
            say(PLACE_ROW + 4, "Your best run: " + std::to_string(places.best.score) + " points, level " +
                                   std::to_string(places.best.level) + ", " + ordinal(places.best.rank) + " on " +
                                   places.best_date + ".");
    }
    say(55, "The next maze in " + time_left(places.closes_in) + ".");
}

}  // namespace

void board_screen(const std::string& asked, bool share) {
    const DailyConfig config = load_daily_config();
    const std::string server = config.server.empty() ? sys_home_server() : config.server;
    std::string date = asked, today;
    for (;;) {
        frame(day_title(date, today));
        DayPlaces places;
        // Stands as the outcome when no server is known, since the request is then skipped.
        ServerOutcome outcome{ServerReply::refused, "No daily server is known: start the game once with --server URL."};
        if (!server.empty()) {
            say(34, "Asking " + server + " for the board...");
            say(38, "Esc stops waiting.");
            const auto token = config.tokens.find(server);
            outcome = fetch_places(server, token == config.tokens.end() ? "" : token->second, date, places);
            // A server that no longer knows the token still shows its board.
            if (outcome.status == 401) outcome = fetch_places(server, "", date, places);
        }
        if (outcome.reply == ServerReply::done) {
            // An empty date becomes a real one here, which is what lets the arrow keys work.
            date = places.date;
            today = places.today;
            draw_places(places);
            if (share && places.has_me) {
                const std::string line = share_line(server, places);
                sys_share_text(line);
                // Splits the line at the dot before its link, to show the two on separate rows.
                // The 4 added below skips a space, the two bytes of the dot and another space;
                // without a link the whole line goes on row 59.
                const std::size_t link = line.find(" \xC2\xB7 http");
                say(57, "On the clipboard, to share:", COLOR_GREEN);
                say(59, on_screen(line.substr(0, link)));
                if (link != std::string::npos) say(60, line.substr(link + 4));
            }
            // Offered once: stepping to other days must not replace what was shared. A failed
            // request leaves the offer open.
            share = false;
        } else {
            // Drawn again to wipe the waiting lines.
            frame(day_title(date, today));
            say(34, server.empty() ? outcome.line : "The board cannot be had: " + outcome.line, COLOR_YELLOW);
        }
        for (;;) {
            const std::string key = next_key();
            if (key == KEY_ESC || key == KEY_ENTER) return;
            if (key == KEY_LEFT && !date.empty()) {
                date = date_after(date, -1);
                break;
            }
            // Stops at today. Until a first good answer today is empty, so this stays off, while
            // Left already works if the caller gave a date.
            if (key == KEY_RIGHT && !date.empty() && date < today) {
                date = date_after(date, 1);
                break;
            }
        }
    }
}

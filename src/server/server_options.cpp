/*
 * Reads the command line into ServerOptions and holds the help text. parse_server_options walks
 * the arguments once, takes a value where an option needs one, and checks it with number_in,
 * parse_listen, parse_utc_time or TrustedProxies. The first bad argument stops it with a message
 * in `error`, and by then earlier options are already stored, so `out` is of use only after a true
 * result.
 */
#include "server_options.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "http/trusted_proxies.h"

namespace {

// The bounds and the result share one type. Callers name it as number_in<int64_t> where a plain
// literal would otherwise make the compiler deduce int beside it.
template <class Number>
bool number_in(const std::string& text, Number low, Number high, Number& out) {
    Number value{};
    const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: "80x" stops short of the end, an empty text has no
    // digits, and one too big for the type reports a problem. `out` is left as it was on a
    // refusal.
    if (problem != std::errc() || end != text.data() + text.size() || value < low || value > high) return false;
    out = value;
    return true;
}

bool parse_listen(const std::string& text, ServerOptions& out) {
    // Splits at the last colon, since an IPv6 address has colons of its own: "[::1]:8080" gives
    // "[::1]" and 8080.
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    std::string host = text.substr(0, colon);
    // The brackets only set the address apart from the port, so the host is kept without them.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (!number_in(text.substr(colon + 1), 0, 65535, out.port)) return false;
    out.host = host;
    return true;
}

// "YYYY-MM-DDTHH:MM:SSZ" as Unix seconds.
bool parse_utc_time(const std::string& text, int64_t& out) {
    tm parts{};
    char zone = 0;
    // The text is as long as the pattern, 20 characters, and all seven fields must be read, the
    // last being the 'Z'. The length check refuses both short numbers and anything after the 'Z'.
    if (text.size() != 20 ||
        std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &parts.tm_year, &parts.tm_mon, &parts.tm_mday,
                    &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &zone) != 7 ||
        zone != 'Z')
        return false;
    // tm counts years from 1900 and months from 0, so 2027-01 becomes 127 and 0.
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    const time_t t = timegm(&parts);
    // Refuses times before 1970, and with them the -1 that timegm returns when it fails.
    if (t < 0) return false;
    out = t;
    return true;
}

}  // namespace

bool parse_server_options(const std::vector<std::string>& args, ServerOptions& out, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the next argument as the option's value and moves i onto it, so the loop's own
        // step then goes to the option after. At the end of the list it sets the error, and the
        // caller only has to return false.
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return false;
            }
            into = args[++i];
            return true;
        };
        std::string text;
        if (arg == "--help" || arg == "-h") {
            // Parsing goes on after a flag like this one, so a bad option later on the line is
            // still reported.
            out.help = true;
        } else if (arg == "--version") {
            out.version = true;
        } else if (arg == "--check-recording") {
            out.check_recording = true;
        } else if (arg == "--listen") {
            if (!value(text)) return false;
            // The comma sets the message and then returns false, in one statement.
            if (!parse_listen(text, out)) return error = "--listen needs ADDRESS:PORT, like 127.0.0.1:8080", false;
        } else if (arg == "--data") {
            if (!value(out.data_folder)) return false;
        } else if (arg == "--database") {
            if (!value(out.database_url)) return false;
            // rfind with position 0 looks only at the start of the text, so this is a test for the
            // prefix.
            if (out.database_url.rfind("postgresql://", 0) != 0 && out.database_url.rfind("postgres://", 0) != 0)
                return error = "--database needs a postgresql:// URL", false;
        } else if (arg == "--web") {
            if (!value(out.web_folder)) return false;
        } else if (arg == "--hide") {
            if (!value(text)) return false;
            // Run numbers begin at 1 here, which leaves 0 in hide_run to mean that no run was
            // asked for; main tests it that way.
            if (!number_in<int64_t>(text, 1, INT64_MAX, out.hide_run))
                return error = "--hide needs a run number", false;
        } else if (arg == "--rate") {
            if (!value(text)) return false;
            int rate = 0;
            if (!number_in(text, 0, 1000000, rate)) return error = "--rate needs a number of requests a minute", false;
            out.rate_per_minute = rate;
        } else if (arg == "--time-slack") {
            if (!value(text)) return false;
            int slack = 0;
            // The upper end is one day, 86400 seconds.
            if (!number_in(text, 0, 86400, slack)) return error = "--time-slack needs 0 to 86400 seconds", false;
            out.time_slack_seconds = slack;
        } else if (arg == "--test-clock") {
            if (!value(text)) return false;
            if (!parse_utc_time(text, out.test_clock))
                return error = "--test-clock needs a UTC time like 2027-01-02T10:00:00Z", false;
        } else if (arg == "--test-fault") {
            if (!value(text)) return false;
            // The name is not checked here: main passes it to set_server_fault, which knows the
            // names and whether this build has any.
            out.test_fault = text;
        } else if (arg == "--threads") {
            if (!value(text)) return false;
            if (!number_in(text, 1, 1024, out.threads)) return error = "--threads needs 1 to 1024", false;
        } else if (arg == "--connections-per-address") {
            if (!value(text)) return false;
            if (!number_in(text, 1, 1000000, out.connections_per_address))
                return error = "--connections-per-address needs 1 to 1000000", false;
        } else if (arg == "--trust-proxy") {
            if (!value(text)) return false;
            // A throwaway list parses the block just to find mistakes early, and add writes the
            // message. The text is what is kept, and unlike the other values it adds up when the
            // option is repeated.
            if (TrustedProxies check; !check.add(text, error)) return false;
            out.trusted_proxies.push_back(text);
        } else if (arg == "--checks") {
            if (!value(text)) return false;
            if (!number_in(text, 1, 1024, out.check.children_at_once)) return error = "--checks needs 1 to 1024", false;
        } else if (arg == "--new-secret") {
            out.new_secret = true;
        } else if (arg == "--replay-cpu" || arg == "--replay-cpu-address") {
            if (!value(text)) return false;
            // Seconds may have a fraction and are stored as whole milliseconds: 1.5 becomes 1500,
            // and 0.0001 becomes 1, not the 0 that stands for no limit. Both options share this
            // branch, and the name picks the field.
            double seconds = 0;
            // NaN passes no comparison: it is refused with the rest.
            if (!number_in(text, 0.0, 86400.0, seconds) || !(seconds >= 0))
                return error = arg + " needs 0 to 86400 seconds", false;
            // Rounded up: a budget asked for is never taken as none.
            (arg == "--replay-cpu" ? out.replay_budget.player_milliseconds : out.replay_budget.address_milliseconds) =
                static_cast<int64_t>(std::ceil(seconds * 1000));
        } else if (arg == "--players-per-address") {
            if (!value(text)) return false;
            // 0 is let through because it stands for no limit.
            if (!number_in<int64_t>(text, 0, 1000000, out.players_per_address))
                return error = "--players-per-address needs a number of players a day", false;
        } else {
            // Arguments without a dash end up here as well, since the server takes no plain ones.
            error = "unknown option " + arg;
            return false;
        }
    }
    return true;
}

// The defaults in brackets are plain text, so a default changed elsewhere has to be changed here
// too. --check-recording, --test-clock and --test-fault are parsed above but not listed.
std::string server_help_text() {
    return "Usage: kelvaran-server [OPTION]...\n"
           "Serves the game's page, the daily maze and its leaderboard, checking every run by replaying it.\n\n"
           "  --listen ADDR:PORT  where to listen (127.0.0.1:8080; port 0 picks a free one)\n"
           "  --data DIR          the data folder: secret and SQLite database\n"
           "                      ($XDG_DATA_HOME/kelvaran-server)\n"
           "  --database URL      keep everything in PostgreSQL (postgresql://...) instead of SQLite\n"
           "  --web DIR           the page's folder (build/web)\n"
           "  --hide RUN          take run RUN off every board, keeping it, and exit\n"
           "  --rate N            requests a minute per address and per player, for each of\n"
           "                      players, tickets and uploads (30; 0 for no limit)\n"
           "  --time-slack S      seconds a run's play time may exceed the time since its ticket (30)\n"
           "  --threads N         threads answering requests (16); connections cost no thread\n"
           "  --connections-per-address N\n"
           "                      connections one address may hold open (256)\n"
           "  --trust-proxy CIDR  believe X-Forwarded-For from these proxies (repeatable), and\n"
           "                      do not cap their connections\n"
           "  --checks N          replays checked at once (2)\n"
           "  --replay-cpu S      replay CPU seconds an hour for each player (60; 0 for no limit)\n"
           "  --replay-cpu-address S\n"
           "                      the same for each address (600; 0 for no limit)\n"
           "  --players-per-address N\n"
           "                      new players a day from one address (20; 0 for no limit)\n"
           "  --new-secret        replace the secret, which changes every day's seed, and exit\n"
           "  --version           print the version and exit\n";
}

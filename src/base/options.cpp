/*
 * Turns the command line into a GameOptions and writes the help from the same table. Each row
 * pairs an option's texts with a setter; the parser finds the row by name, settles whether a value
 * belongs there, and only then calls the setter, whose non-empty answer becomes the error message.
 * Options that exclude one another are checked after the whole line has been read, so their order
 * does not matter. The names found are kept in the result, which is how later code can tell a
 * given option from a default.
 */
#include "base/options.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

#include "platform/platform.h"
#include "play/board_palette.h"

GameOptions options;

namespace {

// Stores a value the option's row has already found to be there when it needs one; "" when it was
// taken, or what the option takes instead.
using OptionSetter = std::string (*)(std::string_view value, GameOptions& out);

// The whole text must be the number: from_chars skips no spaces and takes no plus sign, and the
// end check refuses "3x". A number too large for the type comes back as a failure, and "-1" does
// too for an unsigned type. `out` changes only on success.
template <typename Number>
bool parse_number(std::string_view text, Number low, Number high, Number& out) {
    Number value{};
    auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (failure != std::errc() || end != text.data() + text.size() || value < low || value > high) return false;
    out = value;
    return true;
}

// Three names come out as "a, b or c": the second is preceded by a comma, the last by "or".
std::string palette_list() {
    std::string list;
    const auto names = palette_names();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) list += i + 1 == names.size() ? " or " : ", ";
        list += names[i];
    }
    return list;
}

// The setters capture nothing, so each converts to a plain function pointer and the table can be
// constexpr. An empty value_name is what marks an option as taking no value.
struct OptionRow {
    CommandOption option;
    OptionSetter set;
};

// "PALETTES" in a help text stands for the palettes' names.
constexpr OptionRow OPTION_TABLE[] = {
    {{"window", "", "Play in a window (the same as /W anywhere on the command line)."},
     [](std::string_view, GameOptions& out) {
         // This and --fullscreen each clear the other's flag, so the later one on the command line
         // wins and both are never set together.
         out.window = true;
         out.fullscreen = false;
         return std::string();
     }},
    {{"fullscreen", "", "Play full screen, even when /W is given."},
     [](std::string_view, GameOptions& out) {
         out.fullscreen = true;
         out.window = false;
         return std::string();
     }},
    {{"scale", "N",
      "Open the window at N times 800x600 (1 to 6, at most what fits); by default the largest that fits."},
     [](std::string_view value, GameOptions& out) {
         // 0 is out of range here, so the default of 0 keeps its own meaning, the largest size
         // that fits.
         return parse_number(value, 1, 6, out.scale) ? std::string() : "a whole number from 1 to 6";
     }},
    {{"integer-scale", "", "Scale by whole multiples only, with black bars around the picture."},
     [](std::string_view, GameOptions& out) {
         out.integer_scale = true;
         return std::string();
     }},
    {{"palette", "NAME", "Board colours: PALETTES."},
     [](std::string_view value, GameOptions& out) {
         // An unknown name is answered with the list, so the error reads "--palette takes a, b or
         // c, not 'x'".
         if (!find_board_palette(value)) return palette_list();
         out.palette = value;
         return std::string();
     }},
    {{"wasd", "", "Let W, A, S and D move the player as the arrow keys do."},
     [](std::string_view, GameOptions& out) {
         out.wasd = true;
         return std::string();
     }},
    {{"seed", "N", "Seed the random source with N instead of the clock: the same mazes every time."},
     [](std::string_view value, GameOptions& out) {
         if (!parse_number<uint64_t>(value, 0, UINT64_MAX, out.seed)) return std::string("a whole number");
         // 0 is a seed like any other, so a separate flag has to say that one was given.
         out.seed_given = true;
         return std::string();
     }},
    {{"record", "FILE", "Record the whole run to FILE."},
     [](std::string_view value, GameOptions& out) {
         out.record_path = value;
         return std::string();
     }},
    {{"replay", "FILE", "Show the recording in FILE; Esc stops it."},
     [](std::string_view value, GameOptions& out) {
         out.replay_path = value;
         return std::string();
     }},
    {{"speed", "N", "Replay N times faster (1 to 16)."},
     [](std::string_view value, GameOptions& out) {
         return parse_number(value, 1, 16, out.speed) ? std::string() : "a whole number from 1 to 16";
     }},
    {{"verify", "FILE", "Replay FILE without a window and check that it comes out the same."},
     [](std::string_view value, GameOptions& out) {
         out.verify_path = value;
         return std::string();
     }},
    {{"info", "FILE", "Say what the recording in FILE holds, without replaying it."},
     [](std::string_view value, GameOptions& out) {
         out.info_path = value;
         return std::string();
     }},
    {{"json", "", "With --verify or --info: print the outcome as one JSON object, for programs."},
     [](std::string_view, GameOptions& out) {
         out.json = true;
         return std::string();
     }},
    {{"daily", "", "Go straight to the day's maze, as D on the title does."},
     [](std::string_view, GameOptions& out) {
         out.daily = true;
         return std::string();
     }},
    {{"server", "URL", "The daily maze's server (http:// or https://); remembered for later runs."},
     [](std::string_view value, GameOptions& out) {
         // The prefix is compared in exact case, and a value shorter than the prefix simply fails
         // to match.
         if (value.substr(0, 7) != "http://" && value.substr(0, 8) != "https://")
             return std::string("an http:// or https:// address");
         if (value.size() > 512) return std::string("an address of at most 512 characters");
         out.server = value;
         return std::string();
     }},
    {{"submit", "FILE", "Send a kept daily run (FILE and the ticket beside it) to the server, and exit."},
     [](std::string_view value, GameOptions& out) {
         out.submit_path = value;
         return std::string();
     }},
    {{"kept", "", "List the daily runs kept for the server, its last answer to each and those set aside, and exit."},
     [](std::string_view, GameOptions& out) {
         out.kept = true;
         return std::string();
     }},
    {{"help", "", "Print this help and exit."},
     [](std::string_view, GameOptions& out) {
         out.help = true;
         return std::string();
     }},
    {{"version", "", "Print the version and exit."},
     [](std::string_view, GameOptions& out) {
         out.version = true;
         return std::string();
     }},
};

// command_options hands out a span of CommandOption, which needs them side by side; the table's
// rows have setters in between.
const std::array<CommandOption, std::size(OPTION_TABLE)> OPTIONS = [] {
    std::array<CommandOption, std::size(OPTION_TABLE)> all{};
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = OPTION_TABLE[i].option;
    return all;
}();

// Names match whole and in exact case, so "--scal" finds nothing.
const OptionRow* find_option(std::string_view name) {
    for (const OptionRow& row : OPTION_TABLE)
        if (row.option.name == name) return &row;
    return nullptr;
}

}  // namespace

std::span<const CommandOption> command_options() { return OPTIONS; }

std::string option_help(const CommandOption& option) {
    std::string help(option.help);
    // Only the first PALETTES in a sentence is replaced.
    if (const std::size_t at = help.find("PALETTES"); at != std::string::npos)
        help.replace(at, std::string_view("PALETTES").size(), palette_list());
    return help;
}

namespace {

bool names_a_recording(std::string_view arg) {
    constexpr std::string_view suffix = ".krec";
    // A bare ".krec" has no name before the suffix and does not count. For shorter arguments this
    // also keeps the subtraction below from wrapping round.
    if (arg.size() <= suffix.size()) return false;
    const std::string_view end = arg.substr(arg.size() - suffix.size());
    // Only the argument's letters are lowered, so the suffix above must stay in lower case;
    // "A.KREC" matches.
    return std::equal(end.begin(), end.end(), suffix.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

}  // namespace

// `out` and `rest` are filled as the arguments are read, so after false they may hold part of the
// command line. The first error found ends the parse.
bool parse_options(const std::vector<std::string>& args, GameOptions& out, std::vector<std::string>& rest,
                   std::string& error) {
    // A recording named alone, as a file manager opens one: watched as with --replay.
    std::vector<std::string> recordings;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // The usual short forms of these two; any other argument is left for the /W search.
        if (arg == "-h" || arg == "-V") {
            (arg == "-h" ? out.help : out.version) = true;
            continue;
        }
        if (arg.substr(0, 2) != "--") {
            (names_a_recording(arg) ? recordings : rest).push_back(args[i]);
            continue;
        }
        // "--" alone ends the options: the rest is left as it is.
        if (arg == "--") {
            // Nothing after "--" is looked at, so a FILE.krec there goes to `rest` and is not
            // watched.
            rest.insert(rest.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
            break;
        }
        const std::size_t equals = arg.find('=');
        // For "--scale=3" the equals sign is at 7, so five characters from 2 give "scale".
        const std::string_view name = arg.substr(2, equals == std::string_view::npos ? arg.npos : equals - 2);
        const OptionRow* row = find_option(name);
        if (!row) {
            error = "unknown option '" + std::string(arg) + "'";
            return false;
        }
        const CommandOption* option = &row->option;
        std::string_view value;
        if (option->value_name.empty()) {
            // The sign alone is enough to refuse, so "--wasd=" fails too.
            if (equals != std::string_view::npos) {
                error = "--" + std::string(name) + " takes no value";
                return false;
            }
        } else if (equals != std::string_view::npos) {
            // Only the first equals sign splits: "--record=a=b.krec" gives "a=b.krec".
            value = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            // The next argument is the value whatever it looks like, even if it begins with "--".
            // Stepping `i` keeps the loop from reading it again, so the file after --replay is
            // never taken for a recording named alone.
            value = args[++i];
        } else {
            error = "--" + std::string(name) + " needs a value (" + std::string(option->value_name) + ")";
            return false;
        }
        // Catches "--record=" and an empty next argument. The checks after the loop rely on it: an
        // empty path there means the option was not given.
        if (!option->value_name.empty() && value.empty()) {
            error = "--" + std::string(name) + " needs a value";
            return false;
        }
        if (const std::string wanted = row->set(value, out); !wanted.empty()) {
            error = "--" + std::string(name) + " takes " + wanted + ", not '" + std::string(value) + "'";
            return false;
        }
        // The name is kept from the table, whose text lives as long as the program, and not from
        // `args`, which belongs to the caller.
        out.given.push_back(option->name);
    }
    // Counts which of the four were used, not how often: --record given twice counts once, and the
    // later file stands.
    const int plays =
        !out.record_path.empty() + !out.replay_path.empty() + !out.verify_path.empty() + !out.info_path.empty();
    // Tested before the lone recording is stored in replay_path, where it could no longer be told
    // from a --replay.
    if (!recordings.empty() && (plays > 0 || !out.submit_path.empty() || recordings.size() > 1)) {
        error =
            "a recording named without an option is watched, one at a time and with no --record, --replay, "
            "--verify, --info or --submit";
        return false;
    }
    if (!recordings.empty()) out.replay_path = recordings.front();
    if (plays > 1) {
        error = "--record, --replay, --verify and --info go one at a time";
        return false;
    }
    if (!out.submit_path.empty() && (plays > 0 || out.daily || out.kept)) {
        error = "--submit goes alone, with --server at most";
        return false;
    }
    // --kept with --submit has already been refused above.
    if (out.kept && (plays > 0 || out.daily)) {
        error = "--kept goes alone";
        return false;
    }
    return true;
}

uint64_t asking_options(const GameOptions& from) { return from.wasd ? SYS_ASK_WASD : 0; }

// Assigns both ways: a recording without the bit turns off the viewer's own --wasd.
void take_asking_options(uint64_t flags, GameOptions& out) { out.wasd = (flags & SYS_ASK_WASD) != 0; }

// The parameter hides the global `options`. -h, -V and a recording named alone are not in `given`,
// so they are not found here.
bool named_on_command_line(const GameOptions& options, std::string_view name) {
    return std::find(options.given.begin(), options.given.end(), name) != options.given.end();
}

std::string help_text() {
    std::string text = "usage: kelvaran [OPTION]... [/W] [FILE.krec]\n";
    text += "A maze game: walk from the green arrow to the red one within five minutes.\n";
    text += "/W anywhere in the other arguments, in any case, opens a window instead of full screen.\n";
    text += "A FILE.krec among them is a recording to watch, as with --replay FILE.krec.\n\n";
    for (const CommandOption& option : OPTIONS) {
        std::string left = "  --";
        left += option.name;
        if (!option.value_name.empty()) {
            left += '=';
            left += option.value_name;
        }
        // Help sentences start at column 24, or two spaces after a longer left part. "  --scale=N"
        // has 11 characters and gets 13 spaces.
        left.resize(std::max<std::size_t>(left.size() + 2, 24), ' ');
        text += left;
        text += option_help(option);
        text += '\n';
    }
    return text;
}

std::string_view usage_line() {
    return "usage: kelvaran [OPTION]... [/W] [FILE.krec]   (kelvaran --help lists the options)";
}

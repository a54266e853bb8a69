/*
 * Turns the command line into a GameOptions and keeps the table that drives both the parser and
 * the help text. parse_options splits each option into name and value, looks the name up with
 * find_option and lets apply check and store the value; arguments that are no options pass to rest
 * in their order. The first mistake stops the parse with a message, and what was stored before it
 * stays in the output. A new option needs a table row, a branch in apply and a field to hold it.
 */
#include "shell/options.h"

#include <algorithm>
#include <array>
#include <charconv>

GameOptions options;

namespace {

// The second field names the value an option takes; an empty one marks a plain switch, for which
// parse_options refuses a value.
constexpr CommandOption OPTION_TABLE[] = {
    {"window", "", "Play in a window (the same as /W anywhere on the command line)."},
    {"fullscreen", "", "Play full screen, even when /W is given."},
    {"scale", "N", "Open the window at N times 800x600 (1 to 6, at most what fits); by default the largest that fits."},
    {"integer-scale", "", "Scale by whole multiples only, with black bars around the picture."},
    {"palette", "NAME", "Board colours: classic, deutan, protan, tritan or contrast."},
    {"wasd", "", "Let W, A, S and D move the player as the arrow keys do."},
    {"seed", "N", "Seed the random source with N instead of the clock: the same mazes every time."},
    {"record", "FILE", "Record the whole run to FILE."},
    {"replay", "FILE", "Show the recording in FILE; Esc stops it."},
    {"speed", "N", "Replay N times faster (1 to 16)."},
    {"verify", "FILE", "Replay FILE without a window and check that it comes out the same."},
    {"help", "", "Print this help and exit."},
    {"version", "", "Print the version and exit."},
};

constexpr std::array<std::string_view, 5> PALETTES = {"classic", "deutan", "protan", "tritan", "contrast"};

const CommandOption* find_option(std::string_view name) {
    for (const CommandOption& option : OPTION_TABLE)
        if (option.name == name) return &option;
    return nullptr;
}

template <typename Number>
bool parse_number(std::string_view text, Number low, Number high, Number& out) {
    // from_chars takes no leading spaces or plus sign and reports overflow, and the end test
    // rejects leftovers such as the x of "7x". out changes only on success, so a failed option
    // leaves the earlier value.
    Number value{};
    auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (failure != std::errc() || end != text.data() + text.size() || value < low || value > high) return false;
    out = value;
    return true;
}

// Stores one option's value; false with the reason when the value is not one it takes.
bool apply(std::string_view name, std::string_view value, GameOptions& out, std::string& error) {
    auto bad = [&](std::string_view wanted) {
        error = "--" + std::string(name) + " takes " + std::string(wanted) + ", not '" + std::string(value) + "'";
        return false;
    };
    // name must be in the table, which parse_options has made sure of, as the result is used
    // without a null test. The check catches "--record=", where the value is given but empty.
    if (!find_option(name)->value_name.empty() && value.empty()) {
        error = "--" + std::string(name) + " needs a value";
        return false;
    }
    if (name == "window") {
        // Each of the two clears the other, so the last one on the command line wins.
        out.window = true;
        out.fullscreen = false;
    } else if (name == "fullscreen") {
        out.fullscreen = true;
        out.window = false;
    } else if (name == "integer-scale") {
        out.integer_scale = true;
    } else if (name == "wasd") {
        out.wasd = true;
    } else if (name == "help") {
        out.help = true;
    } else if (name == "version") {
        out.version = true;
    } else if (name == "record") {
        out.record_path = value;
    } else if (name == "replay") {
        out.replay_path = value;
    } else if (name == "verify") {
        out.verify_path = value;
    } else if (name == "scale") {
        if (!parse_number(value, 1, 6, out.scale)) return bad("a whole number from 1 to 6");
    } else if (name == "speed") {
        if (!parse_number(value, 1, 16, out.speed)) return bad("a whole number from 1 to 16");
    } else if (name == "seed") {
        // The type is spelled out because 0 and UINT64_MAX would make the compiler deduce
        // conflicting types for Number.
        if (!parse_number<uint64_t>(value, 0, UINT64_MAX, out.seed)) return bad("a whole number");
        out.seed_given = true;
    } else if (name == "palette") {
        for (std::string_view palette : PALETTES)
            if (palette == value) {
                out.palette = value;
                return true;
            }
        return bad("classic, deutan, protan, tritan or contrast");
    }
    return true;
}

}  // namespace

std::span<const CommandOption> command_options() { return OPTION_TABLE; }

std::span<const std::string_view> palette_names() { return PALETTES; }

bool parse_options(const std::vector<std::string>& args, GameOptions& out, std::vector<std::string>& rest,
                   std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg.substr(0, 2) != "--") {
            rest.push_back(args[i]);
            continue;
        }
        // "--" alone ends the options: the rest is left as it is.
        if (arg == "--") {
            rest.insert(rest.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
            break;
        }
        const std::size_t equals = arg.find('=');
        // For "--scale=3" the = is at 7, so the name is the 5 characters from 2. Only the first =
        // splits, so "--record=a=b" keeps a=b as its value.
        const std::string_view name = arg.substr(2, equals == std::string_view::npos ? arg.npos : equals - 2);
        const CommandOption* option = find_option(name);
        if (!option) {
            error = "unknown option '" + std::string(arg) + "'";
            return false;
        }
        std::string_view value;
        if (option->value_name.empty()) {
            if (equals != std::string_view::npos) {
                error = "--" + std::string(name) + " takes no value";
                return false;
            }
        } else if (equals != std::string_view::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            // The next argument is taken whatever it looks like, so "--record --help" records to a
            // file called --help.
            value = args[++i];
        } else {
            error = "--" + std::string(name) + " needs a value (" + std::string(option->value_name) + ")";
            return false;
        }
        if (!apply(name, value, out, error)) return false;
    }
    // Each non-empty path adds 1, so --record with --verify gives 2 and fails, while --record
    // given twice counts once.
    const int plays = !out.record_path.empty() + !out.replay_path.empty() + !out.verify_path.empty();
    if (plays > 1) {
        error = "--record, --replay and --verify go one at a time";
        return false;
    }
    return true;
}

std::string help_text() {
    std::string text = "usage: kelvaran [OPTION]... [/W]\n";
    text += "A maze game: walk from the green arrow to the red one within five minutes.\n";
    text += "/W anywhere in the other arguments, in any case, opens a window instead of full screen.\n\n";
    for (const CommandOption& option : OPTION_TABLE) {
        std::string left = "  --";
        left += option.name;
        if (!option.value_name.empty()) {
            left += '=';
            left += option.value_name;
        }
        // Descriptions start after 24 characters, or two spaces after a longer name: "  --scale=N"
        // is 11 characters and gets 13 blanks.
        left.resize(std::max<std::size_t>(left.size() + 2, 24), ' ');
        text += left;
        text += option.help;
        text += '\n';
    }
    return text;
}

std::string_view usage_line() { return "usage: kelvaran [OPTION]... [/W]   (kelvaran --help lists the options)"; }

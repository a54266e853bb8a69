/*
 * Keeps the player's choices in a small text file of name = value lines and merges them into the
 * running options. Loading finds the path, reads the file up to a size limit, parses it into
 * remembered_options and copies each value into options unless the command line named it, so the
 * command line has to be parsed first. Saving writes remembered_options back in the same form,
 * making missing folders on the way. A bad line is skipped and reported, and the other lines still
 * count.
 */
#include "base/options_file.h"

#include <charconv>
#include <optional>

#include "base/options.h"
#include "platform/platform.h"
#include "play/board_palette.h"

RememberedOptions remembered_options;

namespace {

constexpr std::string_view SCALE_LARGEST = "largest";

std::string_view trimmed(std::string_view text) {
    // Dropping \r lets files with Windows line ends read the same. Text with nothing but blanks
    // gives an empty view, which also keeps npos out of the length sum below.
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Takes these lower-case words only; for anything else out is left alone, so the default stands.
bool read_switch(std::string_view value, bool& out) {
    if (value == "on" || value == "yes" || value == "true") {
        out = true;
        return true;
    }
    if (value == "off" || value == "no" || value == "false") {
        out = false;
        return true;
    }
    return false;
}

// A value as the warning shows it: bytes that are no printable ASCII read as '?'.
std::string quoted(std::string_view text) {
    std::string out(1, '\'');
    for (char c : text) out += (c >= ' ' && c <= '~') ? c : '?';
    out += '\'';
    return out;
}

// "" when the line was taken, else why not.
std::string read_line(std::string_view name, std::string_view value, RememberedOptions& out) {
    if (name == "palette") {
        if (!find_board_palette(value)) return quoted(value) + " is not a palette";
        out.palette = value;
    } else if (name == "wasd") {
        if (!read_switch(value, out.wasd)) return "wasd is on or off, not " + quoted(value);
    } else if (name == "integer-scale") {
        if (!read_switch(value, out.integer_scale)) return "integer-scale is on or off, not " + quoted(value);
    } else if (name == "scale") {
        int scale = 0;
        // For "largest" from_chars fails, which does not matter because the word is tested first.
        // A written 0 is refused, although 0 is how the largest scale is stored.
        auto [end, failure] = std::from_chars(value.data(), value.data() + value.size(), scale);
        if (value == SCALE_LARGEST)
            scale = 0;
        else if (failure != std::errc() || end != value.data() + value.size() || scale < 1 || scale > 6)
            return "scale is 1 to 6 or largest, not " + quoted(value);
        out.scale = scale;
    } else {
        return "unknown option " + quoted(name);
    }
    return "";
}

const char* switch_text(bool on) { return on ? "on" : "off"; }

bool given(std::string_view name) { return named_on_command_line(options, name); }

// Where the file goes: `root` must exist already (HOME, which the game never makes), the folders
// of `below` are made when missing; an absolute XDG_CONFIG_HOME is all `below`, as the base
// directory rules allow.
struct OptionsPlace {
    std::string root;
    std::string below;
};

std::optional<OptionsPlace> options_place() {
    // Comes to the separator, "kelvaran", the separator and "options", ready to be appended to
    // either base folder.
    std::string tail;
    for (const char* part : {"kelvaran", "options"}) {
        tail += SYS_PATH_SEPARATOR;
        tail += part;
    }
    const std::string config_home = sys_getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is to be ignored, as the base directory rules say.
    if (!config_home.empty() && config_home[0] == SYS_PATH_SEPARATOR) return OptionsPlace{"", config_home + tail};
    // Without an absolute HOME there is no place for the file: loading then goes on with the
    // defaults and saving returns false.
    const std::string home = sys_getenv("HOME");
    if (home.empty() || home[0] != SYS_PATH_SEPARATOR) return std::nullopt;
    return OptionsPlace{home, ".config" + tail};
}

std::string joined(const OptionsPlace& place) {
    return place.root.empty() ? place.below : place.root + SYS_PATH_SEPARATOR + place.below;
}

bool make_options_folder(const OptionsPlace& place) {
    const std::string path = joined(place);
    const std::string folder = path.substr(0, path.rfind(SYS_PATH_SEPARATOR));
    if (sys_dir_exists(folder)) return true;
    // Starts the search past the leading separator, or past root and its separator, so neither is
    // ever created. With root "/h/u" the search begins at index 5 and the first folder tried is
    // "/h/u/.config". Parents come before children, since each folder needs its parent to exist.
    const std::size_t first = place.root.empty() ? 1 : place.root.size() + 1;
    for (std::size_t cut = folder.find(SYS_PATH_SEPARATOR, first); cut != std::string::npos;
         cut = folder.find(SYS_PATH_SEPARATOR, cut + 1)) {
        const std::string prefix = folder.substr(0, cut);
        if (!sys_dir_exists(prefix) && !sys_make_dir(prefix)) return false;
    }
    // The loop stops at separators and none follows the last folder, so that one is made here.
    return sys_make_dir(folder);
}

}  // namespace

void parse_options_file(std::string_view text, RememberedOptions& out, std::string& problem) {
    problem.clear();
    int bad_lines = 0;
    int number = 0;
    while (!text.empty()) {
        // A last line without a newline gives npos: raw then takes all that is left and text
        // becomes empty, which ends the loop.
        const std::size_t end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++number;
        const std::string_view line = trimmed(raw);
        // Blank and comment lines were counted above, so the number in a warning matches what an
        // editor shows.
        if (line.empty() || line[0] == '#') continue;
        const std::size_t equals = line.find('=');
        std::string why;
        if (line.find('\0') != std::string_view::npos)
            why = "not text";
        else if (equals == std::string_view::npos)
            why = "not name = value";
        else
            why = read_line(trimmed(line.substr(0, equals)), trimmed(line.substr(equals + 1)), out);
        if (why.empty()) continue;
        if (bad_lines++ == 0) problem = "line " + std::to_string(number) + ": " + why;
    }
    if (bad_lines > 1)
        problem += " (and " + std::to_string(bad_lines - 1) + (bad_lines == 2 ? " more line)" : " more lines)");
}

std::string options_file_text(const RememberedOptions& remembered) {
    std::string text = "# Kelvaran's options, as the options screen (O on the title) keeps them.\n";
    text += "palette = " + remembered.palette + "\n";
    text += std::string("wasd = ") + switch_text(remembered.wasd) + "\n";
    // Written as the word because read_line would refuse a 0.
    text += "scale = " + (remembered.scale == 0 ? std::string(SCALE_LARGEST) : std::to_string(remembered.scale)) + "\n";
    text += std::string("integer-scale = ") + switch_text(remembered.integer_scale) + "\n";
    return text;
}

std::string options_file_path() {
    const std::optional<OptionsPlace> place = options_place();
    return place ? joined(*place) : "";
}

void take_remembered_options(bool view_only, std::string& warning) {
    warning.clear();
    // Starting from the defaults means that a failed read or a skipped line leaves a usable value
    // in place.
    remembered_options = RememberedOptions{};
    const std::string path = options_file_path();
    std::string text;
    // No path counts as length 0, so empty text is parsed and no warning results. A length above
    // the limit is reported as too large, and a positive length with no text as a failed read.
    const long length = path.empty() ? 0 : sys_read_small_file(path, OPTIONS_FILE_MAX_BYTES, text);
    std::string problem;
    if (length > static_cast<long>(OPTIONS_FILE_MAX_BYTES))
        problem = "larger than " + std::to_string(OPTIONS_FILE_MAX_BYTES) + " bytes";
    else if (length > 0 && text.empty())
        problem = "cannot be read: " + sys_file_error();
    else
        parse_options_file(text, remembered_options, problem);
    if (!problem.empty())
        warning = "the options file " + path + ": " + problem + "; the defaults stand for what cannot be read";

    // Only options is held back by the command line; remembered_options keeps the file's values,
    // so a choice made for one run is not saved by a later write.
    const RememberedOptions& r = remembered_options;
    if (!given("palette")) options.palette = r.palette;
    if (!given("scale")) options.scale = r.scale;
    if (!given("integer-scale")) options.integer_scale = r.integer_scale;
    // WASD changes which keys the game asks about: in a replay that is the recording's.
    if (!view_only && !given("wasd")) options.wasd = r.wasd;
}

bool save_remembered_options() {
    // False covers three cases: no place for the file, a folder that could not be made, and a
    // failed write.
    const std::optional<OptionsPlace> place = options_place();
    if (!place || !make_options_folder(*place)) return false;
    const std::string text = options_file_text(remembered_options);
    return sys_write_file(joined(*place), text.data(), text.size());
}

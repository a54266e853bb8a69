#pragma once
// The options the options screen remembers between runs: a few "name = value" lines in
// $XDG_CONFIG_HOME/kelvaran/options (~/.config/kelvaran/options by default; the page keeps its
// home folder in the browser's storage). The names are those of the command-line options, and an
// option given on the command line wins for that run without changing what is remembered.
#include <cstddef>
#include <string>
#include <string_view>

struct RememberedOptions {
    std::string palette = "classic";
    bool wasd = false;
    int scale = 0;  // 0: the largest window that fits
    bool integer_scale = false;
};

// As this run last read or wrote the file; the defaults when there is none.
extern RememberedOptions remembered_options;

// A longer file is no options file of ours: it is not read.
inline constexpr std::size_t OPTIONS_FILE_MAX_BYTES = 4096;

// Reads the file's text over `out`: "name = value" lines, blank lines and "#" comments. A line that
// cannot be read leaves its option as it was; `problem` names the first such line and counts the
// rest, or is "" when every line was read.
void parse_options_file(std::string_view text, RememberedOptions& out, std::string& problem);
// The file's text for these options; parse_options_file reads it back exactly.
std::string options_file_text(const RememberedOptions& remembered);
// Where the file is; "" when neither XDG_CONFIG_HOME nor HOME says.
std::string options_file_path();

// Start-up, before a recording or a replay begins: reads the file into remembered_options and
// gives `options` each remembered value the command line did not set; a replay (`view_only`) takes
// only what changes the picture, never what changes the game. `warning`: one line, or "".
void take_remembered_options(bool view_only, std::string& warning);
// The options screen: replaces the file with remembered_options at once (a game changing options
// at the same moment leaves one of the two files whole); false when it could not be saved.
bool save_remembered_options();

#pragma once
// The game's command-line options: one table that parses them, prints --help and writes the
// man page, so the three cannot drift apart. Only arguments that begin with "--" are options;
// everything else stays on the command line for the /W search, but -h and -V (--help, --version).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct CommandOption {
    std::string_view name;        // without the leading "--"
    std::string_view value_name;  // "" for an option that takes no value
    std::string_view help;        // one sentence, for --help and the man page
};

// Every option, in the order --help lists them.
std::span<const CommandOption> command_options();

// What the options asked for; long-lived like the rest of the game's state.
struct GameOptions {
    bool help = false;
    bool version = false;
    std::string record_path;
    std::string replay_path;
    std::string verify_path;
    std::string info_path;
    int speed = 1;
    bool seed_given = false;
    uint64_t seed = 0;
    bool fullscreen = false;
    bool window = false;
    int scale = 0;  // 0: the largest whole multiple that fits the desktop
    bool integer_scale = false;
    std::string palette = "classic";
    bool wasd = false;
    bool json = false;
    bool daily = false;
    std::string server;  // "" unless given: the remembered one is used
    std::string submit_path;
    bool kept = false;                    // --kept: list the kept daily runs
    std::vector<std::string_view> given;  // the options the command line named, as the table names them
};

// True when the command line named the option (`name` without the leading "--").
bool named_on_command_line(const GameOptions& options, std::string_view name);

extern GameOptions options;

// An option's help sentence, for --help and the man page.
std::string option_help(const CommandOption& option);

// Takes the options and their values out of `args` (the arguments without the program's name)
// into `out`; `rest` gets the other arguments, in order. False with a one-line `error` for an
// unknown option, a missing or bad value, or a value given to an option that takes none.
bool parse_options(const std::vector<std::string>& args, GameOptions& out, std::vector<std::string>& rest,
                   std::string& error);

// The options that change what the game asks the machine, as the platform's SYS_ASK_ bits: a
// recording keeps them, and its replay takes them over the viewer's.
uint64_t asking_options(const GameOptions& from);
void take_asking_options(uint64_t flags, GameOptions& out);

// The --help text: a usage line, then one line per option.
std::string help_text();
// The line printed after an error in the options.
std::string_view usage_line();

/*
 * Feeds argument lists to the command-line parser and checks what comes back: the success flag,
 * the options filled in, the arguments left over, and the error text. Every list goes through one
 * helper that returns a fresh result, so no case inherits options from an earlier one. The last
 * test instead holds the help text against the option table.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/options.h"

namespace {

struct Parsed {
    bool ok;
    GameOptions options;
    std::vector<std::string> rest;
    std::string error;
};

Parsed parse(std::vector<std::string> args) {
    // The empty braces clear the flag and strings before parsing, so whatever a test finds set was
    // put there by this one call.
    Parsed p{};
    p.ok = parse_options(args, p.options, p.rest, p.error);
    return p;
}

TEST(Options, ValuesJoinedOrSeparateAndTheRestKeptForTheWindowSearch) {
    // A separate value is consumed with its option: 42 goes to the seed and never reaches the
    // rest, while the "a" right after it does. Single-dash words stay in their original order.
    Parsed p = parse({"-x/Wy", "--record=/home/w/run.krec", "--seed", "42", "a", "--speed", "16", "-w",
                      "--palette=deutan", "--wasd", "--scale", "3", "--integer-scale"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.options.record_path, "/home/w/run.krec");
    EXPECT_TRUE(p.options.seed_given);
    EXPECT_EQ(p.options.seed, 42u);
    EXPECT_EQ(p.options.speed, 16);
    EXPECT_EQ(p.options.palette, "deutan");
    EXPECT_TRUE(p.options.wasd);
    EXPECT_EQ(p.options.scale, 3);
    EXPECT_TRUE(p.options.integer_scale);
    EXPECT_EQ(p.rest, (std::vector<std::string>{"-x/Wy", "a", "-w"}));
}

TEST(Options, DoubleDashEndsTheOptions) {
    // Were "--" ignored, "--seed" would take "/W" as its value and fail. The "--" itself is
    // dropped from the rest.
    Parsed p = parse({"--wasd", "--", "--seed", "/W"});
    ASSERT_TRUE(p.ok);
    EXPECT_TRUE(p.options.wasd);
    EXPECT_FALSE(p.options.seed_given);
    EXPECT_EQ(p.rest, (std::vector<std::string>{"--seed", "/W"}));
}

// -h and -V are the usual short forms; every other argument, dashes or not, stays for the /W search.
// A recording named alone, as a file manager opens one, is watched; with another way to play, or
// beside a second one, it is a mistake; after "--" it is only an argument.
TEST(Options, ARecordingNamedAloneIsWatched) {
    // The extension matches in capitals too, and the path keeps its spelling.
    Parsed p = parse({"/home/w/Run.KREC", "/W", "--speed", "4"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.options.replay_path, "/home/w/Run.KREC");
    EXPECT_EQ(p.rest, (std::vector<std::string>{"/W"}));
    EXPECT_EQ(p.options.speed, 4);
    p = parse({"--", "run.krec"});
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.options.replay_path, "");
    EXPECT_EQ(p.rest, (std::vector<std::string>{"run.krec"}));
    // The first element names its type because the loop deduces the list's element type from it;
    // bare braces carry none.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"a.krec", "b.krec"},
                                                 {"a.krec", "--verify", "b.krec"},
                                                 {"--record", "b.krec", "a.krec"},
                                                 {"a.krec", "--submit", "b.krec"}}) {
        p = parse(args);
        EXPECT_FALSE(p.ok) << args[1];
        // Matching the phrase shows that the clash was the reason for refusal, not some other
        // mistake.
        EXPECT_NE(p.error.find("one at a time"), std::string::npos) << p.error;
    }
}

TEST(Options, ShortHelpAndVersionOnly) {
    Parsed p = parse({"-h", "-x/W"});
    ASSERT_TRUE(p.ok);
    EXPECT_TRUE(p.options.help);
    EXPECT_FALSE(p.options.version);
    EXPECT_EQ(p.rest, (std::vector<std::string>{"-x/W"}));
    p = parse({"-V"});
    EXPECT_TRUE(p.options.version);
    EXPECT_FALSE(p.options.help);
    // Case counts, and "-hV" is not split into two short options.
    p = parse({"-H", "-v", "-hV", "/w-h"});
    EXPECT_FALSE(p.options.help || p.options.version);
    EXPECT_EQ(p.rest, (std::vector<std::string>{"-H", "-v", "-hV", "/w-h"}));
}

TEST(Options, LastOfWindowAndFullscreenWins) {
    EXPECT_TRUE(parse({"--fullscreen", "--window"}).options.window);
    EXPECT_FALSE(parse({"--fullscreen", "--window"}).options.fullscreen);
    EXPECT_TRUE(parse({"--window", "--fullscreen"}).options.fullscreen);
}

TEST(Options, Errors) {
    // Limits are tried just outside: speed 17 fails where 16 passed above, and
    // 18446744073709551616 is 2^64, one more than 64 unsigned bits hold. Switches such as --wasd
    // refuse a value.
    const std::vector<std::string> bad[] = {
        {"--nope"},
        {"--seed"},
        {"--seed=x"},
        {"--seed=-1"},
        {"--speed=0"},
        {"--speed=17"},
        {"--scale=7"},
        {"--scale=1.5"},
        {"--palette=sepia"},
        {"--wasd=1"},
        {"--record="},
        {"--help=please"},
        {"--replay"},
        {"--Seed=1"},
        {"--seed=18446744073709551616"},
        {"--record=a.krec", "--verify=b.krec"},
        {"--replay=a.krec", "--verify", "b.krec"},
        {"--replay=a.krec", "--record=b.krec"},
        {"--info=a.krec", "--verify=b.krec"},
        {"--server=ftp://example.org"},
        {"--server=127.0.0.1:8080"},
        {"--submit=a.krec", "--daily"},
        {"--submit=a.krec", "--record=b.krec"},
    };
    for (const auto& args : bad) {
        Parsed p = parse(args);
        EXPECT_FALSE(p.ok) << args[0];
        EXPECT_FALSE(p.error.empty()) << args[0];
    }
}

TEST(Options, HelpListsEveryOption) {
    const std::string help = help_text();
    // Walking the table means an option added there without help text fails here.
    for (const CommandOption& option : command_options())
        EXPECT_NE(help.find("--" + std::string(option.name)), std::string::npos) << option.name;
}

}  // namespace

// Writes the man page from its template, with the OPTIONS section made from the same table as
// --help, so the two cannot drift apart.
// Usage: make_man TEMPLATE OUT      (the line "%OPTIONS%" in TEMPLATE becomes the options)
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "base/options.h"

namespace {

// Text safe inside a roff line: backslashes and hyphens escaped, no leading control character.
std::string roff(std::string_view text) {
    std::string out;
    if (!text.empty() && (text[0] == '.' || text[0] == '\'')) out = "\\&";
    for (char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    return out;
}

std::string options_section() {
    std::string out;
    for (const CommandOption& option : command_options()) {
        out += ".TP\n\\fB\\-\\-";
        out += roff(option.name);
        out += "\\fR";
        if (!option.value_name.empty()) {
            out += "=\\fI";
            out += roff(option.value_name);
            out += "\\fR";
        }
        out += '\n';
        out += roff(option_help(option));
        out += '\n';
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_man TEMPLATE OUT\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "make_man: cannot read %s\n", argv[1]);
        return 1;
    }
    std::ostringstream page;
    std::string line;
    while (std::getline(in, line)) page << (line == "%OPTIONS%" ? options_section() : line + "\n");
    std::ofstream out(argv[2], std::ios::binary);
    out << page.str();
    out.close();
    if (!out) {
        std::fprintf(stderr, "make_man: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

// Turns CHANGELOG.md into the package's Debian changelog or the metainfo's releases, so the
// changes are written once.
// Usage: make_release_notes --debian CHANGELOG.md VERSION DATE MAINTAINER OUT
//        make_release_notes --metainfo CHANGELOG.md VERSION DATE TEMPLATE OUT   (the line "@RELEASES@" becomes them)
// VERSION is the build's. When it is no release of CHANGELOG.md (a development build), the changes
// under "## Unreleased" are its own entry on top, dated DATE (YYYY-MM-DD); otherwise they lead VERSION's.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reads a Markdown changelog into a list of releases and prints that list as either a Debian
// changelog or a releases block spliced into a template. Data passes one way: read_releases
// parses, placed settles where the unreleased changes go, then debian_changelog or
// metainfo_releases formats, and write_file stores the result. placed has to run before the
// formatters, because until then an entry may carry an empty version and date. File order is kept
// throughout, so the newest release comes first only if the changelog lists it first.
struct Release {
    std::string version;  // "" for the unreleased changes
    std::string date;     // YYYY-MM-DD
    std::vector<std::string> changes;
};

// Builds the list in one pass: a heading opens a release, and the bullets after it attach to the
// last one opened. Text before the first heading is dropped. False means the file could not be
// opened; a file without headings gives true and an empty list.
bool read_releases(const char* path, std::vector<Release>& releases) {
    std::ifstream in(path);
    if (!in) return false;
    // Has to match the whole line: "## 1.2 - 2024-05-01" yields version "1.2" and date
    // "2024-05-01", while the same line with trailing text is no heading.
    const std::regex heading(R"(## ([0-9][0-9.]*) - ([0-9]{4}-[0-9]{2}-[0-9]{2}))");
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
        if (line == "## Unreleased") {
            releases.push_back({"", "", {}});
        } else if (std::regex_match(line, m, heading)) {
            releases.push_back({m[1], m[2], {}});
        } else if (!releases.empty() && line.rfind("- ", 0) == 0) {
            releases.back().changes.push_back(line.substr(2));
        } else if (!releases.empty() && !releases.back().changes.empty() && line.rfind("  ", 0) == 0) {
            // An indented line continues the bullet above it; its two-space indent becomes one
            // space, so a wrapped change is stored as a single line.
            releases.back().changes.back() += " " + line.substr(2);
        }
    }
    return true;
}

std::string without_backticks(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '`') out += c;
    return out;
}

// "  * " and the text wrapped at 80 columns, continued under it.
std::string debian_item(const std::string& text) {
    std::istringstream words(without_backticks(text));
    std::string out = "  *", line, word;
    // Width of the "  *" or of the three-space indent already on the line. With 70 columns used, a
    // 9-letter word plus its space ends at 80 and stays; a 10-letter one wraps.
    std::size_t column = 3;
    while (words >> word) {
        if (column + 1 + word.size() > 80) {
            out += "\n   ";
            column = 3;
        }
        out += " " + word;
        column += 1 + word.size();
    }
    return out + "\n";
}

// RFC 2822 date of noon UTC on YYYY-MM-DD, as dpkg wants it.
std::string debian_date(const std::string& date) {
    using namespace std::chrono;
    // The fields are cut at fixed positions, so the date must have the YYYY-MM-DD shape. Going
    // through sys_days yields the weekday: 1970-01-01 becomes "Thu, 01 Jan 1970 12:00:00 +0000".
    const year_month_day day{year{std::stoi(date.substr(0, 4))},
                             month{static_cast<unsigned>(std::stoi(date.substr(5, 2)))},
                             std::chrono::day{static_cast<unsigned>(std::stoi(date.substr(8, 2)))}};
    static const char* const WEEKDAYS[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02u %s %s 12:00:00 +0000", WEEKDAYS[weekday{sys_days{day}}.c_encoding()],
                  static_cast<unsigned>(day.day()), MONTHS[static_cast<unsigned>(day.month()) - 1],
                  date.substr(0, 4).c_str());
    return text;
}

// The releases with the unreleased changes placed as the build's version asks.
std::vector<Release> placed(std::vector<Release> releases, const std::string& version, const std::string& date) {
    std::vector<std::string> unreleased;
    bool is_release = false;
    for (const Release& release : releases) {
        // Gathers the changes of each unreleased section and, in the same pass, learns whether the
        // build's version has a heading of its own.
        if (release.version.empty())
            unreleased.insert(unreleased.end(), release.changes.begin(), release.changes.end());
        is_release = is_release || release.version == version;
    }
    std::vector<Release> out;
    // A development build gets its own entry on top, even when there are no unreleased changes to
    // put in it.
    if (!is_release) out.push_back({version, date, unreleased});
    for (Release& release : releases) {
        if (release.version.empty()) continue;
        // With version 1.2 listed in the changelog, the unreleased changes go ahead of 1.2's own,
        // and no separate entry is made. The list was passed by value, so the caller's copy is
        // untouched until it assigns the result.
        if (release.version == version)
            release.changes.insert(release.changes.begin(), unreleased.begin(), unreleased.end());
        out.push_back(release);
    }
    return out;
}

// A tilde sorts before the end of a version in Debian's ordering, so 1.3~dev counts as older than
// 1.3.
bool is_development(const std::string& version) { return version.find('~') != std::string::npos; }

std::string debian_changelog(const std::vector<Release>& releases, const std::string& maintainer) {
    std::string out;
    for (const Release& release : releases) {
        out += "kelvaran (" + release.version + ") " + (is_development(release.version) ? "UNRELEASED" : "unstable") +
               "; urgency=medium\n\n";
        for (const std::string& change : release.changes) out += debian_item(change);
        // The Debian format wants the trailer to start with one space and to have exactly two
        // spaces between maintainer and date.
        out += "\n -- " + maintainer + "  " + debian_date(release.date) + "\n\n";
    }
    // Each entry ends with a blank line to separate it from the next; after the last one that
    // extra newline is taken off.
    if (!out.empty()) out.pop_back();
    return out;
}

// Looks at each input character once, so the "&" of an inserted entity is not escaped again.
// Quotes stay as they are, which suits element text but not attribute values.
std::string xml(const std::string& text) {
    std::string out;
    for (char c : without_backticks(text)) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

std::string metainfo_releases(const std::vector<Release>& releases) {
    std::string out = "  <releases>\n";
    for (const Release& release : releases) {
        out += "    <release version=\"" + release.version + "\" date=\"" + release.date + "\"" +
               (is_development(release.version) ? " type=\"development\"" : "") + ">\n";
        out += "      <description>\n        <ul>\n";
        for (const std::string& change : release.changes) out += "          <li>" + xml(change) + "</li>\n";
        out += "        </ul>\n      </description>\n    </release>\n";
    }
    return out + "  </releases>\n";
}

// The stream is closed before its state is tested, so an error that shows up only when the buffer
// is flushed still returns false. Binary mode keeps the newlines as written.
bool write_file(const char* path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    // Checks the shape only, which debian_date's fixed positions rely on.
    const std::regex day(R"([0-9]{4}-[0-9]{2}-[0-9]{2})");
    // Both modes take the same number of arguments; the fifth is the maintainer in one and the
    // template path in the other.
    if (argc != 7 || (mode != "--debian" && mode != "--metainfo") || !std::regex_match(argv[4], day)) {
        std::fprintf(stderr,
                     "usage: make_release_notes --debian CHANGELOG.md VERSION YYYY-MM-DD MAINTAINER OUT\n"
                     "       make_release_notes --metainfo CHANGELOG.md VERSION YYYY-MM-DD TEMPLATE OUT\n");
        return 2;
    }
    std::vector<Release> releases;
    if (!read_releases(argv[2], releases)) {
        std::fprintf(stderr, "make_release_notes: cannot read %s\n", argv[2]);
        return 1;
    }
    releases = placed(releases, argv[3], argv[4]);
    std::string text;
    if (mode == "--debian") {
        text = debian_changelog(releases, argv[5]);
    } else {
        std::ifstream in(argv[5]);
        if (!in) {
            std::fprintf(stderr, "make_release_notes: cannot read %s\n", argv[5]);
            return 1;
        }
        // The marker must be the whole line, without indentation. The block that replaces it
        // already ends in a newline, while getline stripped the one from ordinary lines, so it is
        // added back.
        std::string line;
        while (std::getline(in, line)) text += line == "@RELEASES@" ? metainfo_releases(releases) : line + "\n";
    }
    if (!write_file(argv[argc - 1], text)) {
        std::fprintf(stderr, "make_release_notes: cannot write %s\n", argv[argc - 1]);
        return 1;
    }
    return 0;
}

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace {

// Headers and calls that reach SDL, the clock, the environment or the file system.
bool reaches_the_machine(const std::string& line) {
    if (line.find("#include") != std::string::npos) {
        for (const char* header : {"SDL", "<chrono>", "<ctime>", "<time.h>", "<fstream>", "<filesystem>", "<unistd.h>",
                                   "<fcntl.h>", "<sys/"})
            if (line.find(header) != std::string::npos) return true;
    }
    // Calls by their bare name: sys_getenv is the platform's own and fine.
    for (const char* call : {"getenv(", "fopen(", "SDL_", "open(", "rename(", "time("}) {
        for (auto at = line.find(call); at != std::string::npos; at = line.find(call, at + 1)) {
            char before = at ? line[at - 1] : ' ';
            if (!std::isalnum(static_cast<unsigned char>(before)) && before != '_' && before != '.') return true;
        }
    }
    return false;
}

// The platform header a line includes ("platform/sdl/sdl_keys.h"), or "" for any other line.
std::string platform_include(const std::string& line) {
    const std::string start = "#include \"platform/";
    const auto at = line.find(start);
    if (at == std::string::npos) return "";
    const auto from = at + start.size();
    return line.substr(from, line.find('"', from) - from);
}

// The room a header of the platform belongs to: "sdl" for "sdl/sdl_keys.h", "" for the top.
std::string room_of(const std::string& header) {
    const auto slash = header.find('/');
    return slash == std::string::npos ? "" : header.substr(0, slash);
}

// Which rooms each room may include besides itself and the top (platform.h, backend.h): no backend
// reaches into another, and what is shared reaches no backend.
const std::map<std::string, std::set<std::string>> ROOM_MAY_INCLUDE = {
    {"common", {}},
    {"host", {}},
    {"png", {}},
    {"journal", {"host", "common"}},
    {"null", {"common", "host"}},
    {"sdl", {"common", "host", "png"}},
    {"net", {"host"}},
    {"web", {"common", "host", "journal", "net"}},
    {"headless", {"common", "journal"}},
    {"", {"common", "host", "journal", "net"}},
};

}  // namespace

// Each room of the platform includes only what it is built with.
TEST(Layering, EachPlatformRoomIncludesOnlyTheRoomsBeneathIt) {
    const std::filesystem::path platform = std::filesystem::path(KELVARAN_SOURCE_DIR) / "src" / "platform";
    std::set<std::string> rooms_seen;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(platform)) {
        if (!entry.is_regular_file() || entry.path().filename() == "CMakeLists.txt") continue;
        const std::string relative = std::filesystem::relative(entry.path(), platform).string();
        const std::string room = room_of(relative);
        rooms_seen.insert(room);
        const auto allowed = ROOM_MAY_INCLUDE.find(room);
        ASSERT_NE(allowed, ROOM_MAY_INCLUDE.end()) << "a room the layering does not know: " << room;
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            const std::string header = platform_include(line);
            if (header.empty()) continue;
            const std::string target = room_of(header);
            EXPECT_TRUE(target.empty() || target == room || allowed->second.count(target))
                << relative << ":" << number << " reaches into " << target << "/: " << line;
        }
    }
    EXPECT_EQ(rooms_seen.size(), ROOM_MAY_INCLUDE.size());
}

// Only src/platform/ may reach the machine; the game goes through platform/platform.h.
TEST(Layering, GameCodeGoesThroughThePlatformHeader) {
    const std::filesystem::path src = std::filesystem::path(KELVARAN_SOURCE_DIR) / "src";
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
        if (!entry.is_regular_file()) continue;
        const auto relative = std::filesystem::relative(entry.path(), src).string();
        if (relative.rfind("platform/", 0) == 0 || entry.path().filename() == "CMakeLists.txt") continue;
        // The server is a program of its own: it reaches its machine directly and the game only by the verifier.
        if (relative.rfind("server/", 0) == 0) continue;
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            EXPECT_FALSE(reaches_the_machine(line)) << relative << ":" << number << ": " << line;
            const std::string header = platform_include(line);
            EXPECT_TRUE(header.empty() || header == "platform.h")
                << relative << ":" << number << " goes around the platform header: " << line;
        }
        ++files;
    }
    EXPECT_GT(files, 0);
}

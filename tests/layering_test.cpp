#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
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

}  // namespace

// Only src/platform/ may reach the machine; the game goes through platform/platform.h.
TEST(Layering, GameCodeGoesThroughThePlatformHeader) {
    const std::filesystem::path src = std::filesystem::path(KELVARAN_SOURCE_DIR) / "src";
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
        if (!entry.is_regular_file()) continue;
        const auto relative = std::filesystem::relative(entry.path(), src).string();
        if (relative.rfind("platform/", 0) == 0) continue;
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number)
            EXPECT_FALSE(reaches_the_machine(line)) << relative << ":" << number << ": " << line;
        ++files;
    }
    EXPECT_GT(files, 0);
}

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

// Only src/platform/ may reach SDL, the clock, the environment or the file system.
TEST(Layering, GameCodeGoesThroughThePlatformHeader) {
    const std::regex forbidden(
        R"(#\s*include\s*[<"](SDL[^">]*|chrono|ctime|time\.h|fstream|filesystem|unistd\.h|fcntl\.h|sys/[^">]*)[">]|\b(getenv|fopen|SDL_\w+)\s*\()");
    const std::filesystem::path src = std::filesystem::path(KELVARAN_SOURCE_DIR) / "src";
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
        if (!entry.is_regular_file()) continue;
        const auto relative = std::filesystem::relative(entry.path(), src).string();
        if (relative.rfind("platform/", 0) == 0) continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        std::string line;
        int number = 0;
        while (std::getline(text, line)) {
            ++number;
            EXPECT_FALSE(std::regex_search(line, forbidden)) << relative << ":" << number << ": " << line;
        }
        ++files;
    }
    EXPECT_GT(files, 0);
}

// The checked-in catalog pins the random source and the generator together.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "maze_text.h"

namespace {

std::string read_text(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// After an intended change to the generator or the random source, regenerate it with
//   <build>/tools/dev/maze_catalog > tests/data/maze_catalog.txt
TEST(MazeCatalog, MatchesTheGoldenFile) {
    std::string golden = read_text(std::string(KELVARAN_SOURCE_DIR) + "/tests/data/maze_catalog.txt");
    ASSERT_FALSE(golden.empty()) << "tests/data/maze_catalog.txt is missing";
    std::string now = maze_catalog();
    if (now == golden) return;
    std::istringstream a(golden), b(now);
    std::string want, got;
    for (int line = 1; a || b; ++line) {
        want.clear(), got.clear();
        std::getline(a, want);
        std::getline(b, got);
        ASSERT_EQ(got, want) << "first difference at line " << line;
    }
    FAIL() << "catalog differs";
}

}  // namespace

/*
 * Runs the PNG writer on three paths that must fail, then on a good one with the same pixels and
 * size, so that the failures can be put down to the path.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/png/png_file.h"
#include "score_fixtures.h"

namespace {

namespace fs = std::filesystem;

// A picture that cannot be written says why (the screenshot's line gives it to the player) and
// leaves no half-written file behind.
TEST(PngFile, AFailedWriteSaysWhyAndLeavesNothing) {
    const fs::path dir = make_temp_dir("png");
    fs::create_directory(dir / "folder");
    const std::vector<uint32_t> pixels(64 * 64, 0xFF336699u);
    struct Case {
        fs::path path;
        const char* reason;
    };
    const Case cases[] = {
        {dir / "missing" / "shot.png", "No such file or directory"},
        {dir / "folder", "Is a directory"},
        {"/dev/full", "No space left on device"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(png_write_argb(c.path.string(), pixels.data(), 64, 64, 64, &error)) << c.path;
        EXPECT_EQ(error, c.reason) << c.path;
    }
    // Clearing up after a failed write must not unlink a device node, which a run as root could
    // do.
    EXPECT_TRUE(fs::exists("/dev/full")) << "a device is no half-written file";
    std::string error;
    EXPECT_TRUE(png_write_argb((dir / "shot.png").string(), pixels.data(), 64, 64, 64, &error)) << error;
    EXPECT_GT(fs::file_size(dir / "shot.png"), 0u);
    // The checks above are EXPECTs, which carry on after a failure, so the folder is still
    // removed.
    remove_tree(dir);
}

}  // namespace

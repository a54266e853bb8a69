#include <gtest/gtest.h>
#include <png.h>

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

// What a decoder makes of the file: 0xAARRGGBB pixels, and libpng's colour type.
std::vector<uint32_t> read_back(const fs::path& path, int width, int height, png_byte& colour_type) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint32_t> pixels(static_cast<std::size_t>(width) * height);
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    colour_type = (image.format & PNG_FORMAT_FLAG_COLORMAP) ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB_ALPHA;
    EXPECT_EQ(image.width, static_cast<png_uint_32>(width));
    EXPECT_EQ(image.height, static_cast<png_uint_32>(height));
    image.format = PNG_FORMAT_BGRA;  // 0xAARRGGBB in memory on a little-endian machine
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
    return pixels;
}

// Few colours go as palette indices, two to a byte, many as RGBA: a decoder gets the very pixels
// back either way, an odd width's last index and a see-through colour among them.
TEST(PngFile, EveryPictureReadsBackAsItsPixels) {
    const fs::path dir = make_temp_dir("png");
    struct Case {
        const char* name;
        int width, height, colours;
        uint32_t alpha;
        png_byte colour_type;
    };
    const Case cases[] = {
        {"icon", 48, 48, 5, 0xFF000000u, PNG_COLOR_TYPE_PALETTE},
        {"odd width", 7, 3, 16, 0xFF000000u, PNG_COLOR_TYPE_PALETTE},
        {"see-through", 9, 9, 4, 0x80000000u, PNG_COLOR_TYPE_PALETTE},
        {"many colours", 20, 20, 17, 0xFF000000u, PNG_COLOR_TYPE_RGB_ALPHA},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> pixels(static_cast<std::size_t>(c.width) * c.height);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            const uint32_t colour = static_cast<uint32_t>((i * 7 + i / c.width) % c.colours);
            pixels[i] = (colour == 1 ? c.alpha : 0xFF000000u) | (colour * 0x0F1D2Bu & 0xFFFFFFu);
        }
        const fs::path path = dir / (std::string(c.name) + ".png");
        ASSERT_TRUE(png_write_argb(path.string(), pixels.data(), c.width, c.height, c.width)) << c.name;
        png_byte colour_type = 0;
        EXPECT_EQ(read_back(path, c.width, c.height, colour_type), pixels) << c.name;
        EXPECT_EQ(colour_type, c.colour_type) << c.name;
    }
    remove_tree(dir);
}

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/keys.h"
#include "base/settings.h"
#include "platform/common/screen_buffer.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "screen_image.h"
#include "shell/main_menu.h"

namespace {

struct Shown {};

// The picture the game shows after these keys on the title screen.
std::vector<uint32_t> rendering(const std::vector<std::string>& keys) {
    headless_reset(1);
    init_constants();
    sys_open_screen(ScreenRequest{.windowed = true});
    for (const std::string& key : keys) headless_press(key, headless_now());
    headless_set_driver([](HeadlessWait) {
        if (headless_pending_events() == 0 && headless_queued_keys() == 0) throw Shown{};
    });
    try {
        main_menu();
    } catch (const Shown&) {
    }
    return {screen_pixels(), screen_pixels() + SCREEN_WIDTH * SCREEN_HEIGHT};
}

// A screenshot of the picture blown up by whole factors, its top-left corner at (left, top).
Image shot_of(const std::vector<uint32_t>& picture, int width, int height, int fx, int fy, int left, int top) {
    Image shot{width, height, std::vector<uint32_t>(static_cast<std::size_t>(width) * height, 0xFF000000u)};
    for (int y = 0; y < SCREEN_HEIGHT * fy; ++y)
        for (int x = 0; x < SCREEN_WIDTH * fx; ++x)
            if (x + left >= 0 && x + left < width && y + top >= 0 && y + top < height)
                shot.pixels[static_cast<std::size_t>(y + top) * width + x + left] =
                    picture[(y / fy) * SCREEN_WIDTH + x / fx] | 0xFF000000u;
    return shot;
}

// The reader measures where the picture lies instead of assuming it: a picture off centre, stretched
// or too small is found where it is, and said not to fit.
TEST(ScreenImage, FindsThePictureWhereverItLies) {
    const std::vector<uint32_t> title = rendering({}), help = rendering({std::string(KEY_F1)});
    struct Case {
        int width, height, fx, fy, left, top;
        bool fits;
    };
    const Case cases[] = {
        {800, 600, 1, 1, 0, 0, true},        {1600, 1200, 2, 2, 0, 0, true},  {1700, 1200, 2, 2, 50, 0, true},
        {1700, 1200, 2, 2, 20, 0, false},    {1600, 1300, 2, 2, 0, 50, true}, {2400, 1200, 3, 2, 0, 0, false},
        {2400, 1800, 2, 2, 400, 300, false}, {800, 600, 1, 1, 3, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " + std::to_string(c.left) + "," +
                     std::to_string(c.top));
        const Image shot = shot_of(title, c.width, c.height, c.fx, c.fy, c.left, c.top);
        const FoundScreen found = find_screen(shot, title);
        ASSERT_TRUE(found.located);
        EXPECT_NEAR(found.scale_x, c.fx, 1e-3);
        EXPECT_NEAR(found.scale_y, c.fy, 1e-3);
        EXPECT_NEAR(found.left, c.left, 0.05);
        EXPECT_NEAR(found.top, c.top, 0.05);
        EXPECT_EQ(found.fits, c.fits);
        EXPECT_EQ(count_misread_pixels(shot, found, title), 0);
        EXPECT_GT(count_misread_pixels(shot, found, help), 0);
    }
}

// Scaled by 1.25 with each screenshot pixel the area-weighted mix of the game pixels under it: the
// smoothest scaling there is still reads back, and is found to the pixel.
TEST(ScreenImage, ReadsASmoothlyScaledPicture) {
    const std::vector<uint32_t> title = rendering({}), help = rendering({std::string(KEY_F1)});
    constexpr double SCALE = 1.25;
    constexpr int WIDTH = 1000, HEIGHT = 750;
    Image shot{WIDTH, HEIGHT, std::vector<uint32_t>(static_cast<std::size_t>(WIDTH) * HEIGHT)};
    const auto overlap = [](int j, int i) {
        return std::max(0.0, std::min(j + 1.0, (i + 1) * SCALE) - std::max(static_cast<double>(j), i * SCALE));
    };
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x) {
            double mix[3] = {0, 0, 0};
            for (int gy = static_cast<int>(y / SCALE); gy <= static_cast<int>((y + 1) / SCALE) && gy < SCREEN_HEIGHT;
                 ++gy)
                for (int gx = static_cast<int>(x / SCALE); gx <= static_cast<int>((x + 1) / SCALE) && gx < SCREEN_WIDTH;
                     ++gx) {
                    const double w = overlap(x, gx) * overlap(y, gy);
                    const uint32_t p = title[gy * SCREEN_WIDTH + gx];
                    for (int c = 0; c < 3; ++c) mix[c] += w * ((p >> (16 - 8 * c)) & 0xFF);
                }
            uint32_t p = 0xFF000000u;
            for (int c = 0; c < 3; ++c) p |= static_cast<uint32_t>(std::lround(mix[c])) << (16 - 8 * c);
            shot.pixels[static_cast<std::size_t>(y) * WIDTH + x] = p;
        }
    const FoundScreen found = find_screen(shot, title);
    ASSERT_TRUE(found.located);
    EXPECT_NEAR(found.scale_x, SCALE, 2e-3);
    EXPECT_NEAR(found.scale_y, SCALE, 2e-3);
    EXPECT_NEAR(found.left, 0, 0.3);
    EXPECT_NEAR(found.top, 0, 0.3);
    EXPECT_TRUE(found.fits);
    EXPECT_GT(found.blended_pixels, 0);
    EXPECT_EQ(count_misread_pixels(shot, found, title), 0);
    EXPECT_GT(count_misread_pixels(shot, found, help), 0);
}

// Only a window of exactly 800x600 is read without knowing what it shows.
TEST(ScreenImage, WithoutAReferenceOnlyTheWindowItself) {
    const std::vector<uint32_t> title = rendering({});
    const FoundScreen found = find_screen(shot_of(title, 800, 600, 1, 1, 0, 0));
    ASSERT_TRUE(found.located);
    for (std::size_t i = 0; i < title.size(); ++i) ASSERT_EQ(found.frame[i], title[i] | 0xFF000000u) << i;
    EXPECT_FALSE(find_screen(shot_of(title, 1600, 1200, 2, 2, 0, 0)).located);
}

}  // namespace

/*
 * Checks how the 800 by 600 screen is placed in and scaled to outputs of other sizes, and which
 * window multiple suits a desktop. The scaling tests draw into the headless screen, scale it into
 * a plain pixel vector and compare pixels. Redoing just the changed cells must give the same
 * picture as scaling everything. That check needs its order: draw, scale all, clear the dirty
 * cells, draw again, scale the changes.
 */
#include "platform/sdl/picture_scale.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/common/screen_buffer.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/sdl/window_scale.h"

namespace {

struct Output {
    PictureLayout layout;
    std::vector<uint32_t> pixels;
};

Output scale_whole_screen(int width, int height, bool integer_scale) {
    // The vector covers the whole output, bars included, so a row is width pixels long, not
    // layout.width. Bars stay 0 because only the layout's area is scaled.
    Output o{picture_layout(width, height, integer_scale), std::vector<uint32_t>(width * height, 0)};
    scale_area(screen_pixels(), o.layout, 0, 0, o.layout.width, o.layout.height, o.pixels.data(), width, {});
    return o;
}

void draw_title_like_screen() {
    sys_clear_screen();
    sys_set_colors(0xFFFFFF55, 0xFF0000AA);
    // The start column shifts between 3 and 13, so the text edges don't line up from row to row.
    for (int row = 1; row <= TEXT_ROWS; row += 7) {
        sys_locate(row, 3 + row % 11);
        sys_print("The quick brown fox", false);
    }
    sys_box(10, 10, 790, 590, 0xFFAA0000);
}

// Changes spread over the screen as a movement step makes them: a few cells here and there.
void draw_step_changes() {
    // The changes reach the borders: the line runs the full height and the last box ends on the
    // last pixel, 799,599. A redone rectangle that ran past the output would show there.
    sys_fill_box(1, 1, 6, 6, 0xFF00AA00);
    sys_set_colors(0xFFFFFFFF, 0xFF000000);
    sys_locate(74, 96);
    sys_print("4:59", false);
    sys_locate(38, 50);
    sys_print("\xDB", false);
    sys_line(403, 0, 403, 599, 0xFF55FF55);
    sys_fill_box(792, 592, 799, 599, 0xFFFFFFFF);
}

// Covers the same size, a whole multiple, fractional enlargement and reduction, with bars at the
// sides (1920x1080) and above and below (1000x1000).
const std::pair<int, int> OUTPUT_SIZES[] = {{800, 600},   {1024, 768}, {1920, 1080}, {2560, 1440},
                                            {1600, 1200}, {640, 480},  {1366, 768},  {1000, 1000}};

TEST(PictureScale, RedoingTheChangedCellsGivesTheWholeRescale) {
    for (bool integer_scale : {false, true}) {
        for (auto [w, h] : OUTPUT_SIZES) {
            headless_reset();
            draw_title_like_screen();
            Output kept = scale_whole_screen(w, h, integer_scale);
            // The title is already in kept. Were its cells still marked, they could be redone too
            // and hide a cell the partial scale misses.
            screen_clear_dirty_cells();
            draw_step_changes();
            std::vector<PixelRect> rects;
            scale_changed_cells(screen_pixels(), screen_dirty_cells(), kept.layout, kept.pixels.data(), w, {}, rects);
            EXPECT_LE(rects.size(), 80u);
            const Output fresh = scale_whole_screen(w, h, integer_scale);
            long differ = 0;
            for (std::size_t i = 0; i < kept.pixels.size(); ++i) differ += kept.pixels[i] != fresh.pixels[i];
            EXPECT_EQ(differ, 0) << w << "x" << h << (integer_scale ? " integer" : "");
            for (const PixelRect& r : rects) {
                EXPECT_GE(r.x, 0);
                EXPECT_GE(r.y, 0);
                EXPECT_LE(r.x + r.width, w);
                EXPECT_LE(r.y + r.height, h);
            }
        }
    }
}

TEST(PictureScale, LayoutKeepsTheAspectWithBarsAndWholeMultiplesOnAsk) {
    struct Case {
        int w, h;
        bool integer_scale;
        int x, y, width, height;
    };
    // At 1920x1080 the height limits: 1080 * 4 / 3 = 1440 wide, leaving (1920 - 1440) / 2 = 240 on
    // each side. In whole multiples only 1 fits, so x is (1920 - 800) / 2 = 560. 640x480 holds no
    // whole multiple and gets the fitted reduction.
    const Case cases[] = {
        {800, 600, false, 0, 0, 800, 600},       {2560, 1440, false, 320, 0, 1920, 1440},
        {1920, 1080, false, 240, 0, 1440, 1080}, {1024, 768, false, 0, 0, 1024, 768},
        {1920, 1080, true, 560, 240, 800, 600},  {2560, 1440, true, 480, 120, 1600, 1200},
        {1600, 1200, true, 0, 0, 1600, 1200},    {640, 480, true, 0, 0, 640, 480},
        {1000, 1000, false, 0, 125, 1000, 750},
    };
    for (const Case& c : cases) {
        const PictureLayout l = picture_layout(c.w, c.h, c.integer_scale);
        EXPECT_EQ((std::vector<int>{l.x, l.y, l.width, l.height}), (std::vector<int>{c.x, c.y, c.width, c.height}))
            << c.w << "x" << c.h << (c.integer_scale ? " integer" : "");
    }
}

TEST(PictureScale, WholeMultiplesAreExactCopiesAndBarsStayBlack) {
    headless_reset();
    draw_title_like_screen();
    draw_step_changes();
    const Output o = scale_whole_screen(2560, 1440, true);
    for (int y = 0; y < 1440; ++y)
        for (int x = 0; x < 2560; ++x) {
            // The picture is 1600x1200 at 480,120, so output columns 480 and 481 both show screen
            // column 0.
            const int px = x - o.layout.x, py = y - o.layout.y;
            const bool inside = px >= 0 && py >= 0 && px < o.layout.width && py < o.layout.height;
            const uint32_t want = inside ? screen_pixel(px / 2, py / 2) : 0;
            ASSERT_EQ(o.pixels[y * 2560 + x], want) << x << "," << y;
        }
}

TEST(PictureScale, SharpScaleMixesOnlyAtPixelEdges) {
    // Blown up and brought down, each picture pixel keeps a solid middle: a smooth scale would mix
    // almost every output pixel of a one-pixel checkerboard, this one 56 % at 2.4 times.
    headless_reset();
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = y % 2; x < SCREEN_WIDTH; x += 2) sys_fill_box(x, y, x, y, 0xFFFFFFFF);
    const Output o = scale_whole_screen(1920, 1440, false);
    long mixed = 0;
    // Five picture pixels span 12 output pixels, 4 of them across an edge, so 2/3 are solid along
    // each axis. Both axes together leave 4/9 solid and 5/9, about 56 %, mixed. 1920x1440 has no
    // bars to dilute the share.
    for (uint32_t p : o.pixels) mixed += p != 0xFFFFFFFF && p != 0;
    EXPECT_LT(mixed * 100, 1920L * 1440 * 60);
    EXPECT_GT(mixed, 0);
}

TEST(WindowScale, LargestMultipleThatFitsTheDesktopWithRoomForTheFrame) {
    struct Case {
        int requested, w, h, multiple;
    };
    // The frame takes 16 pixels across and 48 down: twice needs 1616x1248, and one pixel less
    // either way gives 1. A request of 0 means the largest that fits. On 7680x4320 seven times
    // would fit (5616x4248), but 6 is the cap, also for a request of 9.
    const Case cases[] = {
        {0, 800, 600, 1},
        {0, 640, 480, 1},
        {0, 0, 0, 1},
        {0, 1920, 1050, 1},
        {0, 1920, 1200, 1},
        {0, 1616, 1248, 2},
        {0, 1615, 1248, 1},
        {0, 2560, 1400, 2},
        {0, 3840, 2110, 3},
        {0, 7680, 4320, 6},
        {0, 1616, 1247, 1},
        {1, 3840, 2160, 1},
        {2, 3840, 2110, 2},
        {9, 7680, 4320, 6},
        // More than the desktop holds: the most that fits.
        {3, 800, 600, 1},
        {3, 1024, 768, 1},
        {3, 2560, 1440, 2},
        {6, 1024, 768, 1},
        // The desktop's size unknown: as asked.
        {3, 0, 0, 3},
        {9, 0, 0, 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(window_multiple_for(c.requested, c.w, c.h), c.multiple) << c.requested << " on " << c.w << "x" << c.h;
}

}  // namespace

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "base/colors.h"
#include "base/keys.h"
#include "base/options.h"
#include "base/settings.h"
#include "color_vision.h"
#include "game_fixtures.h"
#include "platform/common/random_tape.h"
#include "platform/common/screen_buffer.h"
#include "platform/headless/headless.h"
#include "play/board.h"
#include "play/board_palette.h"
#include "play/play_level.h"
#include "shell/start_up.h"

namespace {

constexpr double T0 = HEADLESS_START_TIME;

const BoardPalette& palette(std::string_view name) {
    const BoardPalette* found = find_board_palette(name);
    if (!found) throw std::invalid_argument("no palette " + std::string(name));
    return *found;
}

// The viewers a palette is made for: contrast serves all three deficiencies.
std::vector<Deficiency> made_for(std::string_view name) {
    if (name == "deutan") return {Deficiency::deutan};
    if (name == "protan") return {Deficiency::protan};
    if (name == "tritan") return {Deficiency::tritan};
    if (name == "contrast") return {Deficiency::deutan, Deficiency::protan, Deficiency::tritan};
    return {};
}

struct Pair {
    const char* first;
    const char* second;
    uint32_t BoardPalette::*a;
    uint32_t BoardPalette::*b;
};

// Colours that meet on the board: every two of the cell colours, and each arrow against the wall
// beside it, the corridor it points into and the other arrow. The arrows' own background is the
// black of the cleared screen, the corridor colour of every palette (checked below).
std::vector<Pair> pairs_that_meet() {
    const std::pair<const char*, uint32_t BoardPalette::*> cells[] = {
        {"wall", &BoardPalette::wall},     {"corridor", &BoardPalette::corridor}, {"trail", &BoardPalette::trail},
        {"player", &BoardPalette::player}, {"poison", &BoardPalette::poison},     {"bonus", &BoardPalette::bonus}};
    std::vector<Pair> pairs;
    for (std::size_t i = 0; i < std::size(cells); ++i)
        for (std::size_t j = i + 1; j < std::size(cells); ++j)
            pairs.push_back({cells[i].first, cells[j].first, cells[i].second, cells[j].second});
    for (auto [name, arrow] :
         {std::pair{"entrance", &BoardPalette::entrance}, std::pair{"exit", &BoardPalette::exit}}) {
        pairs.push_back({name, "wall", arrow, &BoardPalette::wall});
        pairs.push_back({name, "corridor", arrow, &BoardPalette::corridor});
    }
    pairs.push_back({"entrance", "exit", &BoardPalette::entrance, &BoardPalette::exit});
    return pairs;
}

TEST(ColorVision, ReproducesTheClassicMeasurements) {
    const Lab trail_deutan = seen_as(COLOR_GREEN, Deficiency::deutan);
    const Lab bonus_deutan = seen_as(COLOR_YELLOW, Deficiency::deutan);
    EXPECT_NEAR(delta_e(trail_deutan, bonus_deutan), 19.6, 0.05);
    EXPECT_NEAR(delta_e(seen_as(COLOR_GREEN, Deficiency::protan), seen_as(COLOR_YELLOW, Deficiency::protan)), 8.3,
                0.05);
    EXPECT_NEAR(seen_as(COLOR_WHITE, Deficiency::none).l, 100.0, 0.01);
    EXPECT_NEAR(seen_as(COLOR_BLACK, Deficiency::none).l, 0.0, 0.01);
    // Every simulation leaves greys grey, so a mistyped coefficient shows here.
    for (Deficiency d : {Deficiency::deutan, Deficiency::protan, Deficiency::tritan})
        for (uint32_t grey : {0xFF404040u, 0xFF808080u, 0xFFFFFFFFu})
            EXPECT_LT(delta_e(seen_as(grey, d), seen_as(grey, Deficiency::none)), 0.5)
                << deficiency_name(d) << " " << std::hex << grey;
}

// Each palette keeps every colour that meets another on the board at least 30 apart for the
// viewers it is made for. Classic is made for none; its figures are printed for comparison.
TEST(BoardPalette, EveryPairStaysApartForItsViewers) {
    for (std::string_view name : palette_names()) {
        const BoardPalette& p = palette(name);
        EXPECT_EQ(p.corridor, COLOR_BLACK) << name;
        const std::vector<Deficiency> mine = made_for(name);
        const bool checked = !mine.empty();
        const std::vector<Deficiency>& viewers = checked ? mine : made_for("contrast");
        double smallest = 1e9;
        std::string where;
        for (Deficiency d : viewers) {
            for (const Pair& pair : pairs_that_meet()) {
                // Classic's player and trail share a colour (the square's shape tells them apart).
                if (!checked && p.*pair.a == p.*pair.b) continue;
                const double distance = delta_e(seen_as(p.*pair.a, d), seen_as(p.*pair.b, d));
                if (checked) {
                    EXPECT_GE(distance, 30.0) << name << ": " << pair.first << "/" << pair.second;
                }
                if (distance < smallest) {
                    smallest = distance;
                    where = std::string(pair.first) + "/" + pair.second + " for " + std::string(deficiency_name(d));
                }
            }
        }
        std::printf("palette %-8.*s smallest distance %5.1f (%s)%s\n", static_cast<int>(name.size()), name.data(),
                    smallest, where.c_str(), checked ? "" : ", not checked");
    }
}

TEST(BoardPalette, OnlyClassicKeepsTodaysColoursAndStartUpTakesTheOption) {
    for (std::string_view name : palette_names()) {
        const BoardPalette& p = palette(name);
        EXPECT_EQ(name == "classic", p.player == COLOR_GREEN && p.trail == COLOR_GREEN && p.poison == COLOR_RED)
            << name;
    }
    headless_reset();
    options.palette = "protan";
    start_up();
    EXPECT_EQ(board_palette.trail, palette("protan").trail);
    EXPECT_EQ(board_palette.poison, palette("protan").poison);
}

// A short walk right through a bonus pellet, with a poison and a bonus pellet stepping to and fro
// in pockets of their own: every pixel of the board in the palette, each thing in its colour.
TEST(BoardPalette, BoardIsDrawnInThePaletteAndTheCountdownIsNot) {
    for (std::string_view name : palette_names()) {
        SCOPED_TRACE(std::string(name));
        const BoardPalette& p = palette(name);
        board_palette = p;
        headless_reset(3);
        attempt_limit_seconds = 300.0;
        make_walled_maze({1, 50}, {140, 20});
        open_run({2, 50}, {10, 50});
        open_run({20, 20}, {21, 20});
        open_run({30, 30}, {31, 30});
        add_poison({20, 20});
        add_bonus({30, 30});
        add_bonus({6, 50});
        // Each step: poison and the first bonus right or left in turn, the bonus in the way up (refused)
        // until the player eats it after step 5.
        std::vector<double> tape;
        for (int step = 1; step <= 7; ++step) {
            const double side = step % 2 == 1 ? 0.3 : 0.9;
            tape.push_back(side);
            tape.push_back(side);
            if (step <= 5) tape.push_back(0.0);
        }
        random_use_tape(tape);
        headless_hold(SC_RIGHT, T0 + 0.05, -1);
        headless_hold(SC_ESCAPE, T0 + 0.77, -1);
        play_level();
        EXPECT_EQ(random_tape_left(), 0u);

        for (int x = 1; x <= 7; ++x) EXPECT_TRUE(cell_painted({x, 50}, p.trail)) << x;
        const int px = cell_left(8), py = cell_top(50);
        EXPECT_EQ(screen_pixel(px, py), p.player);
        EXPECT_EQ(screen_pixel(px + 4, py + 4), p.player);
        EXPECT_EQ(screen_pixel(px + 2, py + 2), p.corridor);
        EXPECT_TRUE(cell_painted({9, 50}, p.corridor));
        EXPECT_TRUE(cell_painted({5, 10}, p.wall));
        EXPECT_TRUE(cell_painted({21, 20}, p.poison));
        EXPECT_TRUE(cell_painted({20, 20}, p.corridor));
        EXPECT_TRUE(cell_painted({31, 30}, p.bonus));
        EXPECT_EQ(screen_pixel(cell_left(1) - 8, cell_top(50) + 2), p.entrance);
        EXPECT_EQ(screen_pixel(cell_left(140) + 12, cell_top(20) + 2), p.exit);
        const std::set<uint32_t> allowed = {p.wall,     p.corridor, p.trail,  p.player,
                                            p.entrance, p.exit,     p.poison, p.bonus};
        int strays = 0;
        for (int y = 0; y < 73 * 8; ++y)
            for (int x = 0; x < SCREEN_WIDTH; ++x) strays += !allowed.count(screen_pixel(x, y));
        EXPECT_EQ(strays, 0);
        EXPECT_EQ(screen_text_cell(74, 50).foreground, COLOR_WHITE);
    }
}

}  // namespace

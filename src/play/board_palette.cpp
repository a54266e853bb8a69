#include "play/board_palette.h"

#include <array>

#include "base/colors.h"

namespace {

struct NamedPalette {
    std::string_view name;
    BoardPalette colors;
};

// Each palette keeps the corridors black and the walls dark, so the trail and the player stand
// out as they do in classic; tests/board_palette_test.cpp measures what each viewer can tell apart.
constexpr NamedPalette PALETTES[] = {
    {"classic",
     {COLOR_DARK_CYAN, COLOR_BLACK, COLOR_GREEN, COLOR_GREEN, COLOR_GREEN, COLOR_RED, COLOR_RED, COLOR_YELLOW}},
    // Red and green read alike: blue against yellow and light against dark carry the difference.
    {"deutan", {0xFF0000A0, COLOR_BLACK, 0xFF20C0FF, COLOR_WHITE, 0xFF00E0C0, 0xFFFF4000, 0xFFD02000, COLOR_YELLOW}},
    // Red also looks dark, so poison and the exit lean to orange to stay bright.
    {"protan", {0xFF0000A0, COLOR_BLACK, 0xFF20A0FF, COLOR_WHITE, 0xFF00E0C0, 0xFFFF5000, 0xFFFF5000, COLOR_YELLOW}},
    // Red, green and yellow stay apart; only the player, green like its trail, needs a colour of its own.
    {"tritan",
     {COLOR_DARK_CYAN, COLOR_BLACK, COLOR_GREEN, COLOR_MAGENTA, COLOR_GREEN, COLOR_RED, COLOR_RED, COLOR_YELLOW}},
    // Apart under all three deficiencies; the bonus is amber, as yellow would pass for the white player
    // under tritan.
    {"contrast", {0xFF0040A0, COLOR_BLACK, 0xFF20C0FF, COLOR_WHITE, 0xFF20E0A0, 0xFFFF4000, 0xFFFF0060, 0xFFE0A000}},
};

}  // namespace

BoardPalette board_palette = PALETTES[0].colors;

std::span<const std::string_view> palette_names() {
    static const auto names = [] {
        std::array<std::string_view, std::size(PALETTES)> all{};
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = PALETTES[i].name;
        return all;
    }();
    return names;
}

const BoardPalette* find_board_palette(std::string_view name) {
    for (const NamedPalette& palette : PALETTES)
        if (palette.name == name) return &palette.colors;
    return nullptr;
}

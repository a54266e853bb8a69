#pragma once
// The colours of the board: walls, corridors, the trail, the player, the arrows and the pellets.
// The text screens keep their own colours whatever the palette.
#include <cstdint>
#include <span>
#include <string_view>

struct BoardPalette {
    uint32_t wall;
    uint32_t corridor;  // also the centre of the player's square
    uint32_t trail;
    uint32_t player;
    uint32_t entrance;
    uint32_t exit;
    uint32_t poison;
    uint32_t bonus;
};

// What the board is drawn in; chosen once at start-up from --palette, classic until then.
extern BoardPalette board_palette;

// The palettes --palette accepts, the default first.
std::span<const std::string_view> palette_names();
// The palette of one of palette_names(); nullptr for any other name.
const BoardPalette* find_board_palette(std::string_view name);

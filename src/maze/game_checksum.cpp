/*
 * Feeds numbers into a running 64-bit hash one byte at a time, lowest byte first, so the result
 * does not depend on the machine's byte order. Both checksums start from a fresh Hash. The order
 * and width of the add calls shape the result, so changing either gives a different checksum for
 * the same game.
 */
#include "maze/game_checksum.h"

#include <initializer_list>

#include "maze/game_state.h"

namespace {

// FNV-1a, 64 bits.
struct Hash {
    uint64_t value = 0xCBF29CE484222325ull;

    void add(uint64_t number, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            value ^= (number >> (8 * i)) & 0xFF;
            value *= 0x100000001B3ull;
        }
    }
};

}  // namespace

uint64_t game_checksum(int player_x, int player_y) {
    Hash h;
    h.add(game.score, 4);
    h.add(game.level, 2);
    h.add(game.lives, 1);
    for (uint8_t v : {game.entrance_y, game.entrance_x, game.exit_y, game.exit_x}) h.add(v, 1);
    for (int32_t flag : {game.died, game.exit_reached, game.quit, game.clean_run})
        h.add(static_cast<uint32_t>(flag), 4);
    h.add(game.poison_count, 1);
    // Only the pellets in play: the rest of the list keeps whatever an earlier maze left there.
    for (int j = 0; j < game.poison_count && j < MAX_POISON; ++j) h.add(game.poison[j].y | game.poison[j].x << 8, 2);
    // Packs y into bits 0 to 7, x into 8 to 15 and active from 16 up: y 5, x 2, active 1 gives
    // 0x10205.
    for (const BonusPellet& b : game.bonus)
        h.add(b.y | b.x << 8 | static_cast<uint64_t>(static_cast<uint32_t>(b.active)) << 16, 6);
    for (uint8_t cell : game.grid.cells) h.add(cell, 1);
    h.add(static_cast<uint32_t>(player_x), 2);
    h.add(static_cast<uint32_t>(player_y), 2);
    return h.value;
}

uint64_t bytes_checksum(const void* data, std::size_t size) {
    Hash h;
    for (std::size_t i = 0; i < size; ++i) h.add(static_cast<const uint8_t*>(data)[i], 1);
    return h.value;
}

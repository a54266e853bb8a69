/*
 * Hands out random doubles from the first source in use: the apart stream, then in test builds the
 * tape, then the main generator. Draws from the apart stream leave the main generator and the draw
 * count untouched, so rejoining continues where the main sequence stopped. Off the tape, the seed
 * and the count together fix the main generator's position.
 */
#include <cmath>
#include <random>

#include "platform/common/random_state.h"
#include "platform/platform.h"

#if KELVARAN_TEST_HOOKS
#include <stdexcept>
#include <vector>

#include "platform/common/random_tape.h"
#endif

namespace {

std::mt19937_64 generator{1};
uint64_t last_seed = 1;
uint64_t draws = 0;
// A stream of its own for a stretch of the game that must not depend on what came before.
std::mt19937_64 apart_generator{1};
bool apart = false;

#if KELVARAN_TEST_HOOKS
std::vector<double> tape;
std::size_t tape_next = 0;
bool on_tape = false;
#endif

}  // namespace

void random_reseed(uint64_t seed) {
    apart = false;
    generator.seed(seed);
    last_seed = seed;
    draws = 0;
}

uint64_t random_seed() { return last_seed; }

void random_restore(uint64_t seed, uint64_t skipped) {
    apart = false;
    generator.seed(seed);
    // Works because sys_random takes exactly one generator output per counted draw.
    generator.discard(skipped);
    last_seed = seed;
    draws = skipped;
#if KELVARAN_TEST_HOOKS
    on_tape = false;
#endif
}

double sys_random() {
    if (apart) return static_cast<double>(apart_generator() >> 11) * 0x1.0p-53;
    ++draws;
#if KELVARAN_TEST_HOOKS
    if (on_tape) {
        if (tape_next >= tape.size()) throw std::out_of_range("random tape exhausted");
        return tape[tape_next++];
    }
#endif
    // The top 53 bits fill a double's precision exactly, so the result can be 0 but stays below 1.
    return static_cast<double>(generator() >> 11) * 0x1.0p-53;
}

// With span 6 and base 1, a draw of 0.5 gives floor(3.0) + 1 = 4.
int sys_random_int(int span, int base) { return static_cast<int>(std::floor(sys_random() * span)) + base; }

uint64_t sys_random_draws() { return draws; }

void sys_random_apart(uint64_t seed) {
    apart_generator.seed(seed);
    apart = true;
}

void sys_random_rejoin() { apart = false; }

#if KELVARAN_TEST_HOOKS
void random_use_tape(std::vector<double> values) {
    tape = std::move(values);
    tape_next = 0;
    on_tape = true;
    draws = 0;
}

void random_stop_tape() { on_tape = false; }

std::size_t random_tape_left() { return on_tape ? tape.size() - tape_next : 0; }
#endif

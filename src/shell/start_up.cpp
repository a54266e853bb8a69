#include "shell/start_up.h"

#include <cstdlib>
#include <string>

#include "base/options.h"
#include "base/settings.h"
#include "base/text.h"
#include "platform/platform.h"
#include "play/board_palette.h"
#include "scores/score_table.h"

bool wants_window(std::string_view command_line) {
    return upper_case(std::string(command_line)).find("/W") != std::string::npos;
}

void start_up() {
    // Microseconds of the clock: a different maze every run, unless --seed asks for the same ones.
    // The clock is read either way, so that a recording replays with or without --seed.
    const auto clock_seed = static_cast<uint64_t>(sys_clock() * 1e6);
    sys_seed_random(options.seed_given ? options.seed : clock_seed);
    sys_set_asking_options(asking_options(options));
    init_constants();
    if (const BoardPalette* palette = find_board_palette(options.palette)) board_palette = *palette;
    load_scores();
    const bool windowed = options.window || (!options.fullscreen && wants_window(sys_command_line()));
    if (!sys_open_screen(ScreenRequest{windowed, options.scale, options.integer_scale})) std::exit(1);
    sys_set_window_icon();
    sys_hide_pointer();
}

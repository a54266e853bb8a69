#include "shell/start_up.h"

#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "scores/score_table.h"
#include "shell/conventions.h"

bool wants_window(std::string_view command_line) {
    return upper_case(std::string(command_line)).find("/W") != std::string::npos;
}

void start_up() {
    // Microseconds of the clock: a different maze every run.
    sys_seed_random(static_cast<uint64_t>(sys_clock() * 1e6));
    init_constants();
    load_scores();
    if (!sys_open_screen(wants_window(sys_command_line()))) std::exit(1);
    sys_set_window_icon();
    sys_hide_pointer();
}

// Draws a screen of the game through the headless backend and prints it the
// way screen_decode prints a screenshot: the golden side of the real-window tests.
// Usage: render_screen [--ppm OUT.ppm] [KEY...]
//   Keys are typed on the title screen first: F1, Enter, Esc, or any single character. The screen is
//   printed when the game next waits with nothing left to type; --ppm also writes its pixels.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/keys.h"
#include "base/settings.h"
#include "platform/common/screen_buffer.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "screen_dump.h"
#include "screen_image.h"
#include "shell/main_menu.h"

int main(int argc, char** argv) {
    headless_reset(1);
    init_constants();
    sys_open_screen(ScreenRequest{.windowed = true});
    static std::string ppm_path;
    int first_key = 1;
    if (argc > 2 && std::strcmp(argv[1], "--ppm") == 0) {
        ppm_path = argv[2];
        first_key = 3;
    }
    for (int i = first_key; i < argc; ++i) {
        const std::string name = argv[i];
        std::string key = name;
        if (name == "F1")
            key = std::string(KEY_F1);
        else if (name == "Enter")
            key = std::string(KEY_ENTER);
        else if (name == "Esc")
            key = std::string(KEY_ESC);
        else if (name.size() != 1) {
            std::fprintf(stderr, "render_screen: unknown key %s\n", argv[i]);
            return 2;
        }
        headless_press(key, headless_now());
    }
    headless_set_driver([](HeadlessWait) {
        if (headless_pending_events() == 0 && headless_queued_keys() == 0) {
            std::fputs(describe_screen(screen_pixels()).c_str(), stdout);
            const Image image{
                SCREEN_WIDTH, SCREEN_HEIGHT, {screen_pixels(), screen_pixels() + SCREEN_WIDTH * SCREEN_HEIGHT}};
            std::exit(ppm_path.empty() || write_ppm(ppm_path, image) ? 0 : 2);
        }
    });
    try {
        main_menu();
    } catch (const HeadlessScriptEnd& end) {
        std::fprintf(stderr, "render_screen: %s\n", end.what());
        return 1;
    }
    std::fprintf(stderr, "render_screen: the game ended before waiting\n");
    return 1;
}

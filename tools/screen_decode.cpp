// Reads a screenshot of the real window and prints its text cells in the form
// render_screen prints the headless rendering, so the two can be diffed.
// Usage: screen_decode SHOT.xwd|SHOT.ppm [--frame OUT.ppm] [--against EXPECTED.ppm]
//   stdout: the 75 decoded rows; stderr: where the picture was found, lit bar pixels, blended pixels
//   and, with --against (an 800x600 rendering from render_screen), how many game pixels are misread.
//   --frame writes the 800x600 picture read back from the shot.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "screen_dump.h"
#include "screen_image.h"

int main(int argc, char** argv) {
    std::string frame_path, against_path;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--frame") == 0) frame_path = argv[i + 1];
        if (std::strcmp(argv[i], "--against") == 0) against_path = argv[i + 1];
    }
    if (argc < 2 || argc % 2 != 0) {
        std::fprintf(stderr, "usage: screen_decode SHOT.xwd|SHOT.ppm [--frame OUT.ppm] [--against EXPECTED.ppm]\n");
        return 2;
    }
    Image shot;
    if (!read_screenshot(argv[1], shot)) {
        std::fprintf(stderr, "screen_decode: %s is neither an xwd screenshot nor a binary PPM\n", argv[1]);
        return 2;
    }
    const FoundScreen found = find_screen(shot);
    std::fprintf(stderr, "scale %.4f rect %d %d %d %d bars_lit %ld blended %ld of %ld", found.scale, found.x, found.y,
                 found.width, found.height, found.bar_pixels_lit, found.blended_pixels,
                 static_cast<long>(found.width) * found.height);
    if (!against_path.empty()) {
        Image expected;
        if (!read_ppm(against_path, expected) || expected.width != SCREEN_WIDTH || expected.height != SCREEN_HEIGHT) {
            std::fprintf(stderr, "\nscreen_decode: %s is not an 800x600 PPM\n", against_path.c_str());
            return 2;
        }
        std::fprintf(stderr, " misread %ld", count_misread_pixels(found, expected.pixels));
    }
    std::fprintf(stderr, "\n");
    std::fputs(describe_screen(found.frame.data()).c_str(), stdout);
    if (!frame_path.empty() && !write_ppm(frame_path, Image{SCREEN_WIDTH, SCREEN_HEIGHT, found.frame})) {
        std::fprintf(stderr, "screen_decode: cannot write %s\n", frame_path.c_str());
        return 2;
    }
    return 0;
}

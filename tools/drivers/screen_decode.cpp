// Reads a screenshot of the real window and prints its text cells in the form
// render_screen prints the headless rendering, so the two can be diffed.
// Usage: screen_decode SHOT.xwd|SHOT.ppm [--frame OUT.ppm] [--against EXPECTED.ppm]
//   stdout: the 75 decoded rows; stderr: the measured scales and top-left corner, "fits" when the
//   picture keeps its aspect, is centred and fills the shot one way ("misplaced" otherwise), lit bar
//   pixels, blended pixels and, with --against, how many game pixels are misread.
//   With --against (an 800x600 rendering from render_screen) the picture is found by its edges
//   anywhere in the shot; without, only an 800x600 shot is read, as the picture itself.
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
    Image expected;
    if (!against_path.empty() &&
        (!read_ppm(against_path, expected) || expected.width != SCREEN_WIDTH || expected.height != SCREEN_HEIGHT)) {
        std::fprintf(stderr, "screen_decode: %s is not an 800x600 PPM\n", against_path.c_str());
        return 2;
    }
    const FoundScreen found = against_path.empty() ? find_screen(shot) : find_screen(shot, expected.pixels);
    if (!found.located) {
        std::fprintf(stderr, "screen_decode: no picture found in the %dx%d shot\n", shot.width, shot.height);
        return 1;
    }
    std::fprintf(stderr, "scale %.4f %.4f at %.2f %.2f %s bars_lit %ld blended %ld of %ld", found.scale_x,
                 found.scale_y, found.left, found.top, found.fits ? "fits" : "misplaced", found.bar_pixels_lit,
                 found.blended_pixels, found.area);
    if (!against_path.empty()) std::fprintf(stderr, " misread %ld", count_misread_pixels(shot, found, expected.pixels));
    std::fprintf(stderr, "\n");
    std::fputs(describe_screen(found.frame.data()).c_str(), stdout);
    if (!frame_path.empty() && !write_ppm(frame_path, Image{SCREEN_WIDTH, SCREEN_HEIGHT, found.frame})) {
        std::fprintf(stderr, "screen_decode: cannot write %s\n", frame_path.c_str());
        return 2;
    }
    return 0;
}

// Writes the game's icon as a PNG (or, with --ppm, a binary PPM), so the desktop icons are the
// same picture as the window's.
// Usage: make_icon [--ppm] [--size N] OUT      (N defaults to the window icon's 48)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/common/window_icon.h"
#include "platform/png/png_file.h"

namespace {

bool write_ppm(const char* path, const std::vector<uint32_t>& pixels, int size) {
    std::string bytes = "P6\n" + std::to_string(size) + " " + std::to_string(size) + "\n255\n";
    for (uint32_t p : pixels) {
        bytes += static_cast<char>(p >> 16);
        bytes += static_cast<char>(p >> 8);
        bytes += static_cast<char>(p);
    }
    std::FILE* f = std::fopen(path, "wb");
    const bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return f && std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    bool ppm = false;
    int size = WINDOW_ICON_SIZE;
    int arg = 1;
    for (; arg < argc - 1; ++arg) {
        if (std::strcmp(argv[arg], "--ppm") == 0) {
            ppm = true;
        } else if (std::strcmp(argv[arg], "--size") == 0 && arg + 2 < argc) {
            size = std::atoi(argv[++arg]);
        } else {
            break;
        }
    }
    if (arg != argc - 1 || size < 8 || size > 1024) {
        std::fprintf(stderr, "usage: make_icon [--ppm] [--size N] OUT   (N from 8 to 1024)\n");
        return 2;
    }
    const std::vector<uint32_t> pixels = draw_icon(size);
    const bool ok =
        ppm ? write_ppm(argv[arg], pixels, size) : png_write_argb(argv[arg], pixels.data(), size, size, size);
    if (!ok) {
        std::fprintf(stderr, "make_icon: cannot write %s\n", argv[arg]);
        return 1;
    }
    return 0;
}

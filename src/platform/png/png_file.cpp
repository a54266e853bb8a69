#include "platform/png/png_file.h"

#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// A picture of at most 16 colours (the game's screens, its icons) goes as 4-bit palette indices:
// the same pixels in a third of the bytes or less.
constexpr std::size_t PNG_PALETTE_MAX = 16;

struct Picture {
    const uint32_t* pixels;
    int width, height, stride;
};

// The picture's colours, or none when it has more than a palette holds.
std::vector<uint32_t> palette_of(const Picture& picture) {
    std::vector<uint32_t> colours;
    for (int y = 0; y < picture.height; ++y) {
        const uint32_t* in = picture.pixels + static_cast<std::ptrdiff_t>(y) * picture.stride;
        for (int x = 0; x < picture.width; ++x) {
            if (std::find(colours.begin(), colours.end(), in[x]) != colours.end()) continue;
            if (colours.size() == PNG_PALETTE_MAX) return {};
            colours.push_back(in[x]);
        }
    }
    return colours;
}

// One row as the file stores it: RGBA bytes, or palette indices two to a byte, high half first.
void fill_row(const uint32_t* in, int width, const std::vector<uint32_t>& palette, std::vector<png_byte>& row) {
    if (!palette.empty()) {
        std::fill(row.begin(), row.end(), png_byte{0});
        for (int x = 0; x < width; ++x) {
            const auto index = std::find(palette.begin(), palette.end(), in[x]) - palette.begin();
            row[x / 2] |= static_cast<png_byte>(x % 2 ? index : index << 4);
        }
        return;
    }
    for (int x = 0; x < width; ++x) {
        row[4 * x + 0] = static_cast<png_byte>(in[x] >> 16);
        row[4 * x + 1] = static_cast<png_byte>(in[x] >> 8);
        row[4 * x + 2] = static_cast<png_byte>(in[x]);
        row[4 * x + 3] = static_cast<png_byte>(in[x] >> 24);
    }
}

// libpng reports an error by longjmp back here: nothing in this frame changes after the setjmp
// but the row counter, which the error path never reads, and nothing here has a destructor.
bool write_png(png_structp png, png_infop info, std::FILE* file, const Picture& picture,
               const std::vector<uint32_t>& palette, png_color* colours, png_byte* alphas, std::vector<png_byte>& row) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_init_io(png, file);
    const bool indexed = !palette.empty();
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height),
                 indexed ? 4 : 8, indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (indexed) {
        png_set_PLTE(png, info, colours, static_cast<int>(palette.size()));
        if (alphas) png_set_tRNS(png, info, alphas, static_cast<int>(palette.size()), nullptr);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_set_compression_level(png, 9);
    }
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y) {
        fill_row(picture.pixels + static_cast<std::ptrdiff_t>(y) * picture.stride, picture.width, palette, row);
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    return true;
}

// The whole file: as palette indices when the picture's colours fit, else as RGBA.
bool encode(png_structp png, png_infop info, std::FILE* file, const Picture& picture, std::vector<png_byte>& row) {
    const std::vector<uint32_t> palette = palette_of(picture);
    std::array<png_color, PNG_PALETTE_MAX> colours{};
    std::array<png_byte, PNG_PALETTE_MAX> alphas{};
    bool see_through = false;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        colours[i] = {static_cast<png_byte>(palette[i] >> 16), static_cast<png_byte>(palette[i] >> 8),
                      static_cast<png_byte>(palette[i])};
        alphas[i] = static_cast<png_byte>(palette[i] >> 24);
        see_through = see_through || alphas[i] != 0xFF;
    }
    return write_png(png, info, file, picture, palette, colours.data(), see_through ? alphas.data() : nullptr, row);
}

}  // namespace

bool png_write_argb(const std::string& path, const uint32_t* pixels, int width, int height, int stride,
                    std::string* error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        if (error) *error = std::strerror(errno);
        return false;
    }
    struct stat opened {};
    const bool regular = ::fstat(fileno(file), &opened) == 0 && S_ISREG(opened.st_mode);
    errno = 0;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_byte> row(static_cast<std::size_t>(width) * 4);
    bool ok = png && info && encode(png, info, file, Picture{pixels, width, height, stride}, row);
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // A full disk shows at the last write or at the close; the errno of the first failure says it.
    int failure = ok ? 0 : errno;
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        // Half a picture is no picture; a device written to stays.
        if (regular) std::remove(path.c_str());
        if (error) *error = failure ? std::strerror(failure) : "the picture could not be encoded";
    }
    return ok;
}

#include "platform/png/png_file.h"

#include <png.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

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
    bool ok = png && info;
    // libpng reports errors by longjmp; nothing with a destructor is created past this point.
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) {
            const uint32_t* in = pixels + static_cast<std::ptrdiff_t>(y) * stride;
            for (int x = 0; x < width; ++x) {
                row[4 * x + 0] = static_cast<png_byte>(in[x] >> 16);
                row[4 * x + 1] = static_cast<png_byte>(in[x] >> 8);
                row[4 * x + 2] = static_cast<png_byte>(in[x]);
                row[4 * x + 3] = static_cast<png_byte>(in[x] >> 24);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    } else {
        ok = false;
    }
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

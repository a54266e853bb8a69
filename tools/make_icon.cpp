// Writes the game's embedded window icon as a PNG (or, with --ppm, a binary
// PPM), so the desktop icon is the same picture as the window's.
// Usage: make_icon [--ppm] OUT
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/window_icon.h"

namespace {

// Encodes the window icon as a PNG without any image or compression library, or as a binary PPM.
// raw_rows turns the pixels into RGB bytes for both formats; for PNG, zlib_stored wraps them in a
// zlib stream and chunk frames each part with its length and checksum. The whole file is built in
// memory before main opens the output.
uint32_t crc32(const uint8_t* data, std::size_t size, uint32_t crc = 0) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            // The bit-reflected form of the CRC-32 polynomial that PNG uses, shifting right one
            // bit at a time.
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // Inverted on entry and again on return, so passing an earlier result as crc continues that
    // checksum over more data.
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Most significant byte first, as PNG and the zlib checksum require: 0x01020304 is stored as 01 02
// 03 04.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
    put32(png, static_cast<uint32_t>(data.size()));
    // Taken after the length is written, because a PNG checksum covers type and data but not the
    // length. For the 13-byte header, the length says 13 and the checksum spans 17 bytes.
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    put32(png, crc32(&png[start], png.size() - start));
}

// RGB rows, each behind filter byte 0.
std::vector<uint8_t> raw_rows(bool filter_bytes) {
    std::vector<uint8_t> raw;
    const uint32_t* pixels = window_icon_pixels();
    for (int y = 0; y < WINDOW_ICON_SIZE; ++y) {
        if (filter_bytes) raw.push_back(0);
        for (int x = 0; x < WINDOW_ICON_SIZE; ++x) {
            // Red, green and blue sit in the low 24 bits; the top byte is dropped, so no
            // transparency is written.
            const uint32_t p = pixels[y * WINDOW_ICON_SIZE + x];
            raw.push_back(static_cast<uint8_t>(p >> 16));
            raw.push_back(static_cast<uint8_t>(p >> 8));
            raw.push_back(static_cast<uint8_t>(p));
        }
    }
    return raw;
}

// A zlib stream of stored (uncompressed) deflate blocks: a small icon needs no compressor.
std::vector<uint8_t> zlib_stored(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> z{0x78, 0x01};
    std::size_t pos = 0;
    // Runs at least once, so even empty data gets the final block a deflate stream must have.
    do {
        // A stored block's length field has 16 bits: 70000 bytes would be split into blocks of
        // 65535 and 4465.
        const std::size_t n = std::min<std::size_t>(65535, data.size() - pos);
        z.push_back(pos + n == data.size() ? 1 : 0);
        // Length, then its one's complement, both low byte first, unlike the big-endian fields
        // put32 writes.
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), data.begin() + static_cast<std::ptrdiff_t>(pos),
                 data.begin() + static_cast<std::ptrdiff_t>(pos + n));
        pos += n;
    } while (pos < data.size());
    // Adler-32 over the uncompressed data: the single byte 5 gives a = 6 and b = 6, stored as 00
    // 06 00 06.
    uint32_t a = 1, b = 0;
    for (uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    put32(z, b << 16 | a);
    return z;
}

std::vector<uint8_t> png_file() {
    std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    put32(header, WINDOW_ICON_SIZE);
    put32(header, WINDOW_ICON_SIZE);
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, no interlace
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", zlib_stored(raw_rows(true)));
    // Has no data, but still carries a zero length and a checksum of its type.
    chunk(png, "IEND", {});
    return png;
}

std::vector<uint8_t> ppm_file() {
    const std::string head =
        "P6\n" + std::to_string(WINDOW_ICON_SIZE) + " " + std::to_string(WINDOW_ICON_SIZE) + "\n255\n";
    std::vector<uint8_t> ppm(head.begin(), head.end());
    // PPM rows have no filter byte, so the pixels follow the header directly.
    const std::vector<uint8_t> rows = raw_rows(false);
    ppm.insert(ppm.end(), rows.begin(), rows.end());
    return ppm;
}

}  // namespace

int main(int argc, char** argv) {
    const bool ppm = argc == 3 && std::strcmp(argv[1], "--ppm") == 0;
    if (argc != 2 && !ppm) {
        std::fprintf(stderr, "usage: make_icon [--ppm] OUT\n");
        return 2;
    }
    const std::vector<uint8_t> bytes = ppm ? ppm_file() : png_file();
    std::FILE* f = std::fopen(argv[argc - 1], "wb");
    // fclose is part of the test because buffered data may fail to reach the disk only at that
    // point.
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "make_icon: cannot write %s\n", argv[argc - 1]);
        return 1;
    }
    return 0;
}

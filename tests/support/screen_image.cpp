#include "screen_image.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>

#include "platform/platform.h"

namespace {

// Black, then the colour table.
constexpr uint32_t FIXED_COLORS[] = {0xFF000000, 0xFF0000FF, 0xFF00FFFF, 0xFF007F7F, 0xFF00FF00,
                                     0xFFFF00FF, 0xFFFF0000, 0xFFFFFFFF, 0xFFFFFF00};

bool is_fixed(uint32_t c) {
    return std::find(std::begin(FIXED_COLORS), std::end(FIXED_COLORS), c) != std::end(FIXED_COLORS);
}

long distance2(uint32_t a, uint32_t b) {
    long d = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const long diff = static_cast<long>((a >> shift) & 0xFF) - static_cast<long>((b >> shift) & 0xFF);
        d += diff * diff;
    }
    return d;
}

// For each game pixel along one axis, the screen pixel that shows it least mixed. The screen's pixel
// j samples the blown-up picture (factor k) at (j + 0.5) * k / scale - 0.5, between two of its texels.
std::vector<int> best_samples(int count, double scale, bool whole, int offset, int limit) {
    std::vector<int> best(static_cast<std::size_t>(count));
    const int k = static_cast<int>(std::ceil(scale - 1e-9));
    for (int i = 0; i < count; ++i) {
        int pick = static_cast<int>(std::floor((i + 0.5) * scale));
        if (!whole && k >= 1) {
            double best_weight = -1;
            const int lo = static_cast<int>(std::floor(i * scale)), hi = static_cast<int>(std::ceil((i + 1) * scale));
            for (int j = lo; j < hi; ++j) {
                const double c = std::max(0.0, (j + 0.5) * k / scale - 0.5);
                const int t0 = static_cast<int>(std::floor(c));
                const double f = c - t0;
                const double weight = (t0 / k == i ? 1 - f : 0) + ((t0 + 1) / k == i ? f : 0);
                if (weight > best_weight) {
                    best_weight = weight;
                    pick = j;
                }
            }
        }
        best[static_cast<std::size_t>(i)] = std::clamp(offset + pick, 0, limit - 1);
    }
    return best;
}

// Next header number of a PPM, skipping white space and comments.
bool read_number(std::FILE* f, int& value) {
    int c = std::fgetc(f);
    while (c == '#' || std::isspace(c)) {
        if (c == '#')
            while (c != '\n' && c != EOF) c = std::fgetc(f);
        c = std::fgetc(f);
    }
    if (c < '0' || c > '9') return false;
    value = 0;
    while (c >= '0' && c <= '9') {
        value = value * 10 + (c - '0');
        if (value > 100000) return false;
        c = std::fgetc(f);
    }
    return true;  // the single white-space byte after the number is consumed
}

}  // namespace

bool read_ppm(const std::string& path, Image& image) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!f) return false;
    int maxval = 0;
    if (std::fgetc(f.get()) != 'P' || std::fgetc(f.get()) != '6') return false;
    if (!read_number(f.get(), image.width) || !read_number(f.get(), image.height) || !read_number(f.get(), maxval))
        return false;
    if (maxval != 255 || image.width <= 0 || image.height <= 0) return false;
    std::vector<uint8_t> rgb(static_cast<std::size_t>(image.width) * image.height * 3);
    if (std::fread(rgb.data(), 1, rgb.size(), f.get()) != rgb.size()) return false;
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = 0xFF000000u | (uint32_t{rgb[3 * i]} << 16) | (uint32_t{rgb[3 * i + 1]} << 8) | rgb[3 * i + 2];
    return true;
}

bool read_screenshot(const std::string& path, Image& image) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!f) return false;
    uint8_t head[100];
    if (std::fread(head, 1, 2, f.get()) != 2) return false;
    if (head[0] == 'P' && head[1] == '6') return read_ppm(path, image);
    if (std::fread(head + 2, 1, 98, f.get()) != 98) return false;
    // XWD: 25 big-endian 32-bit header fields, the window name, a colour map, then the pixels.
    const auto field = [&](int i) {
        return uint32_t{head[4 * i]} << 24 | uint32_t{head[4 * i + 1]} << 16 | uint32_t{head[4 * i + 2]} << 8 |
               head[4 * i + 3];
    };
    const uint32_t header_size = field(0), version = field(1), format = field(2), width = field(4), height = field(5),
                   byte_order = field(7), bits = field(11), line = field(12), red_mask = field(14),
                   green_mask = field(15), blue_mask = field(16), colors = field(19);
    if (version != 7 || format != 2 || (bits != 32 && bits != 24) || width == 0 || height == 0 || width > 16384 ||
        height > 16384 || line < width * (bits / 8) || header_size < 100)
        return false;
    if (std::fseek(f.get(), static_cast<long>(header_size + colors * 12), SEEK_SET) != 0) return false;
    std::vector<uint8_t> data(static_cast<std::size_t>(line) * height);
    if (std::fread(data.data(), 1, data.size(), f.get()) != data.size()) return false;
    const auto channel = [](uint32_t value, uint32_t mask) {
        if (!mask) return 0u;
        int shift = 0;
        while (!((mask >> shift) & 1)) ++shift;
        return ((value & mask) >> shift) & 0xFF;
    };
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.pixels.resize(static_cast<std::size_t>(width) * height);
    const uint32_t bytes = bits / 8;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = &data[static_cast<std::size_t>(y) * line + x * bytes];
            uint32_t v = 0;
            for (uint32_t b = 0; b < bytes; ++b) v |= uint32_t{p[b]} << (byte_order == 0 ? 8 * b : 8 * (bytes - 1 - b));
            image.pixels[static_cast<std::size_t>(y) * width + x] =
                0xFF000000u | channel(v, red_mask) << 16 | channel(v, green_mask) << 8 | channel(v, blue_mask);
        }
    return true;
}

bool write_ppm(const std::string& path, const Image& image) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!f) return false;
    std::fprintf(f.get(), "P6\n%d %d\n255\n", image.width, image.height);
    std::vector<uint8_t> rgb;
    rgb.reserve(image.pixels.size() * 3);
    for (uint32_t p : image.pixels) {
        rgb.push_back(static_cast<uint8_t>(p >> 16));
        rgb.push_back(static_cast<uint8_t>(p >> 8));
        rgb.push_back(static_cast<uint8_t>(p));
    }
    return std::fwrite(rgb.data(), 1, rgb.size(), f.get()) == rgb.size();
}

FoundScreen find_screen(const Image& shot) {
    FoundScreen found;
    found.scale =
        std::min(static_cast<double>(shot.width) / SCREEN_WIDTH, static_cast<double>(shot.height) / SCREEN_HEIGHT);
    found.width = static_cast<int>(std::lround(SCREEN_WIDTH * found.scale));
    found.height = static_cast<int>(std::lround(SCREEN_HEIGHT * found.scale));
    found.x = (shot.width - found.width) / 2;
    found.y = (shot.height - found.height) / 2;
    const bool whole = std::fabs(found.scale - std::round(found.scale)) < 1e-9;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const uint32_t p = shot.pixels[static_cast<std::size_t>(y) * shot.width + x];
            const bool inside = x >= found.x && x < found.x + found.width && y >= found.y && y < found.y + found.height;
            if (!inside && (p & 0xFFFFFF) != 0) ++found.bar_pixels_lit;
            if (inside && !is_fixed(p)) ++found.blended_pixels;
        }
    // The rectangle is whole pixels, so each axis has its own exact scale.
    const std::vector<int> xs =
        best_samples(SCREEN_WIDTH, static_cast<double>(found.width) / SCREEN_WIDTH, whole, found.x, shot.width);
    const std::vector<int> ys =
        best_samples(SCREEN_HEIGHT, static_cast<double>(found.height) / SCREEN_HEIGHT, whole, found.y, shot.height);
    found.frame.resize(SCREEN_WIDTH * SCREEN_HEIGHT);
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x)
            found.frame[y * SCREEN_WIDTH + x] = shot.pixels[static_cast<std::size_t>(ys[y]) * shot.width + xs[x]];
    return found;
}

long count_misread_pixels(const FoundScreen& found, const std::vector<uint32_t>& expected) {
    const bool whole = std::fabs(found.scale - std::round(found.scale)) < 1e-9;
    long misread = 0;
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            const uint32_t want = expected[y * SCREEN_WIDTH + x] | 0xFF000000u;
            const uint32_t got = found.frame[y * SCREEN_WIDTH + x] | 0xFF000000u;
            if (whole) {
                misread += got != want;
                continue;
            }
            const long own = distance2(got, want);
            bool ok = true;
            for (int dy = -1; dy <= 1 && ok; ++dy)
                for (int dx = -1; dx <= 1 && ok; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= SCREEN_WIDTH || ny >= SCREEN_HEIGHT) continue;
                    const uint32_t other = expected[ny * SCREEN_WIDTH + nx] | 0xFF000000u;
                    if (other != want && distance2(got, other) <= own) ok = false;
                }
            misread += !ok;
        }
    return misread;
}

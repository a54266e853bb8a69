#include "screen_image.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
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

namespace {

uint32_t rgb(uint32_t p) { return p & 0xFFFFFF; }

int channel(uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFF); }

// The brightest channel of a colour, as a shift.
int main_channel(uint32_t c) {
    int best = 16;
    for (int shift : {8, 0})
        if (channel(c, shift) > channel(c, best)) best = shift;
    return best;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One axis of the picture: game coordinate g maps to origin + g * scale on the screenshot.
struct Axis {
    double origin = 0, scale = 1;
};

// Reads a screenshot or the reference along one axis: `along` on the axis being measured, `across` on
// the other one, so one routine measures columns and rows alike.
struct Plane {
    const std::vector<uint32_t>& pixels;
    int width, height;
    bool vertical;  // the measured axis is y
    int length() const { return vertical ? height : width; }
    int breadth() const { return vertical ? width : height; }
    uint32_t at(int along, int across) const {
        const int x = vertical ? across : along, y = vertical ? along : across;
        return pixels[static_cast<std::size_t>(y) * width + x];
    }
};

// Where the lit pixels begin and end along the axis, in the reference and roughly in the shot.
struct Extent {
    int g0, g1, s0, s1;
    Axis rough() const {
        const double scale = static_cast<double>(s1 + 1 - s0) / (g1 + 1 - g0);
        return Axis{s0 - g0 * scale, scale};
    }
};

bool find_extent(const Plane& shot, const Plane& ref, const std::function<bool(uint32_t)>& lit_ref,
                 const std::function<bool(uint32_t)>& lit_shot, Extent& e) {
    e = Extent{ref.length(), -1, shot.length(), -1};
    for (int a = 0; a < ref.length(); ++a)
        for (int b = 0; b < ref.breadth(); ++b)
            if (lit_ref(ref.at(a, b))) {
                e.g0 = std::min(e.g0, a);
                e.g1 = std::max(e.g1, a);
            }
    for (int a = 0; a < shot.length(); ++a)
        for (int b = 0; b < shot.breadth(); ++b)
            if (lit_shot(shot.at(a, b))) {
                e.s0 = std::min(e.s0, a);
                e.s1 = std::max(e.s1, a);
            }
    return e.g1 > e.g0 && e.s1 > e.s0;
}

// Each end of the extent measured on lines where the reference shows a run of one colour there, the
// same on the lines either side (so the other axis mixes nothing in). Scaling, sharp or smooth, keeps
// the light of a run: from black outside up to where a long run is fully lit, the lit amount tells
// where its edge lies; a short run needs black beyond it, and its brightness-weighted middle is kept.
bool measure_axis(const Plane& shot, const Plane& ref, const Extent& e, const Axis& axis, const Axis& other,
                  const std::function<bool(uint32_t)>& lit_ref, Axis& out) {
    constexpr int GAP = 2, LONGEST = 40;
    const auto black = [](uint32_t p) { return rgb(p) == 0; };
    std::vector<double> starts, ends, rough_starts, rough_ends;
    for (int b = 1; b + 1 < ref.breadth(); ++b)
        for (const int dir : {1, -1}) {
            const int g = dir > 0 ? e.g0 : e.g1;
            const uint32_t c = ref.at(g, b);
            if (!lit_ref(c)) continue;
            int len = 0;
            while (len < LONGEST && g + dir * len >= 0 && g + dir * len < ref.length() && ref.at(g + dir * len, b) == c)
                ++len;
            const bool long_run = len * axis.scale >= 3;
            bool usable = true;
            for (int k = 0; usable && k < (long_run ? len : len + GAP); ++k) {
                const int a = g + dir * k;
                usable = a >= 0 && a < ref.length() && (k < len || black(ref.at(a, b))) &&
                         ref.at(a, b - 1) == ref.at(a, b) && ref.at(a, b + 1) == ref.at(a, b);
            }
            usable = usable && (long_run || len < LONGEST);
            const int across = static_cast<int>(std::floor(other.origin + (b + 0.5) * other.scale));
            if (across < 0 || across >= shot.breadth()) continue;
            const int shift = main_channel(c);
            const double full = channel(c, shift);
            const auto level = [&](int j) {
                return j < 0 || j >= shot.length() ? 0.0 : channel(shot.at(j, across), shift) / full;
            };
            // The run's outer edge on the shot as the axis so far puts it, and its length there.
            const double outer = axis.origin + (dir > 0 ? g : g + 1) * axis.scale, span = len * axis.scale;
            if (!usable) {
                // Roughly, for the search below: where the light first reaches half its full value.
                const int from = static_cast<int>(std::lround(outer)) - 3 * dir;
                for (int j = from + dir; std::abs(j - from) <= 6; j += dir) {
                    const double in = level(j), out_level = level(j - dir);
                    if (in < 0.5 || out_level >= 0.5) continue;
                    const double t = (0.5 - out_level) / (in - out_level);
                    (dir > 0 ? rough_starts : rough_ends).push_back(dir > 0 ? j - 0.5 + t : j + 1.5 - t);
                    break;
                }
                continue;
            }
            if (long_run) {
                // Whole pixels from well outside to the middle of the run, which must be fully lit.
                const int middle = static_cast<int>(std::lround(outer + dir * span / 2));
                const int from = dir > 0 ? static_cast<int>(std::floor(outer - axis.scale - 3)) : middle;
                const int to = dir > 0 ? middle : static_cast<int>(std::ceil(outer + axis.scale + 3));
                if (std::fabs(level(dir > 0 ? middle - 1 : middle) - 1) > 0.1) continue;
                double lit = 0;
                for (int j = from; j < to; ++j) lit += level(j);
                (dir > 0 ? starts : ends).push_back(dir > 0 ? middle - lit : middle + lit);
                continue;
            }
            const double lo = std::min(outer, outer + dir * span) - (dir > 0 ? axis.scale + 3 : axis.scale);
            const double hi = std::max(outer, outer + dir * span) + (dir > 0 ? axis.scale : axis.scale + 3);
            double weight = 0, moment = 0;
            for (int j = std::max(0, static_cast<int>(std::floor(lo))); j < shot.length() && j + 0.5 < hi; ++j) {
                if (j + 0.5 <= lo) continue;
                weight += level(j);
                moment += level(j) * (j + 0.5);
            }
            if (weight < 0.5 * span || weight > 1.5 * span) continue;
            (dir > 0 ? starts : ends).push_back(moment / weight - dir * span / 2);
        }
    if (starts.empty()) starts = rough_starts;
    if (ends.empty()) ends = rough_ends;
    if (starts.empty() || ends.empty()) return false;
    const double first = median(starts), last = median(ends);
    out.scale = (last - first) / (e.g1 + 1 - e.g0);
    out.origin = first - e.g0 * out.scale;
    return out.scale > 0;
}

// The screenshot pixels whose centres lie on game pixel i: at least the one under its middle.
std::pair<int, int> footprint(const Axis& axis, int i, int limit) {
    const double lo = axis.origin + i * axis.scale, hi = lo + axis.scale;
    int first = static_cast<int>(std::ceil(lo - 0.5)), last = static_cast<int>(std::ceil(hi - 0.5)) - 1;
    if (last < first) first = last = static_cast<int>(std::floor((lo + hi) / 2));
    return {std::clamp(first, 0, limit - 1), std::clamp(last, 0, limit - 1)};
}

// Game pixels (of every `step`-th row and column) that the shot does not show as `expected`: at a
// whole scale each shows exactly; otherwise one of its pixels lies nearer its colour than to any
// other colour around it.
long misread(const Image& shot, const Axis& x, const Axis& y, bool whole, const std::vector<uint32_t>& expected,
             int step_x, int step_y) {
    long count = 0;
    for (int gy = 0; gy < SCREEN_HEIGHT; gy += step_y) {
        const auto [y0, y1] = footprint(y, gy, shot.height);
        for (int gx = 0; gx < SCREEN_WIDTH; gx += step_x) {
            const auto [x0, x1] = footprint(x, gx, shot.width);
            const uint32_t want = expected[gy * SCREEN_WIDTH + gx] | 0xFF000000u;
            long best = -1;
            uint32_t best_pixel = 0;
            bool exact = true;
            for (int py = y0; py <= y1; ++py)
                for (int px = x0; px <= x1; ++px) {
                    const uint32_t p = shot.pixels[static_cast<std::size_t>(py) * shot.width + px] | 0xFF000000u;
                    const long d = distance2(p, want);
                    exact = exact && d == 0;
                    if (best < 0 || d < best) {
                        best = d;
                        best_pixel = p;
                    }
                }
            if (whole) {
                count += !exact;
                continue;
            }
            bool ok = true;
            for (int dy = -1; dy <= 1 && ok; ++dy)
                for (int dx = -1; dx <= 1 && ok; ++dx) {
                    const int nx = gx + dx, ny = gy + dy;
                    if (nx < 0 || ny < 0 || nx >= SCREEN_WIDTH || ny >= SCREEN_HEIGHT) continue;
                    const uint32_t other = expected[ny * SCREEN_WIDTH + nx] | 0xFF000000u;
                    if (other != want && distance2(best_pixel, other) <= best) ok = false;
                }
            count += !ok;
        }
    }
    return count;
}

bool whole_scale(double s) { return s >= 1 - 1e-3 && std::fabs(s - std::round(s)) < 2e-3; }

FoundScreen read_picture(const Image& shot, const Axis& x, const Axis& y) {
    FoundScreen found;
    found.located = true;
    found.scale_x = x.scale;
    found.scale_y = y.scale;
    found.left = x.origin;
    found.top = y.origin;
    found.whole = whole_scale(x.scale) && whole_scale(y.scale);
    const double right = x.origin + SCREEN_WIDTH * x.scale, bottom = y.origin + SCREEN_HEIGHT * y.scale;
    const bool aspect = std::fabs(x.scale - y.scale) < 3e-3 * x.scale;
    const bool centred =
        std::fabs(x.origin - (shot.width - right)) < 2 && std::fabs(y.origin - (shot.height - bottom)) < 2;
    const bool inside = x.origin > -1 && y.origin > -1 && right < shot.width + 1 && bottom < shot.height + 1;
    const bool filled = std::fabs(right - x.origin - shot.width) < 2 || std::fabs(bottom - y.origin - shot.height) < 2;
    found.fits = aspect && centred && inside && filled;
    for (int py = 0; py < shot.height; ++py)
        for (int px = 0; px < shot.width; ++px) {
            const uint32_t p = shot.pixels[static_cast<std::size_t>(py) * shot.width + px];
            const bool on = px + 0.5 > x.origin && px + 0.5 < right && py + 0.5 > y.origin && py + 0.5 < bottom;
            found.area += on;
            if (!on && rgb(p) != 0) ++found.bar_pixels_lit;
            if (on && !is_fixed(p)) ++found.blended_pixels;
        }
    found.frame.resize(SCREEN_WIDTH * SCREEN_HEIGHT);
    for (int gy = 0; gy < SCREEN_HEIGHT; ++gy) {
        const int py = std::clamp(static_cast<int>(std::floor(y.origin + (gy + 0.5) * y.scale)), 0, shot.height - 1);
        for (int gx = 0; gx < SCREEN_WIDTH; ++gx) {
            const int px = std::clamp(static_cast<int>(std::floor(x.origin + (gx + 0.5) * x.scale)), 0, shot.width - 1);
            found.frame[gy * SCREEN_WIDTH + gx] =
                shot.pixels[static_cast<std::size_t>(py) * shot.width + px] | 0xFF000000u;
        }
    }
    return found;
}

// Point samples place a sharp edge only to within a pixel; with the whole screen known, the ends of
// each axis are moved by tenths of a pixel to where the fewest game pixels are misread.
void refine(const Image& shot, Axis& x, Axis& y, const std::vector<uint32_t>& expected) {
    for (const bool vertical : {false, true}) {
        Axis& axis = vertical ? y : x;
        const double first = axis.origin, last = axis.origin + (vertical ? SCREEN_HEIGHT : SCREEN_WIDTH) * axis.scale;
        const double length = vertical ? SCREEN_HEIGHT : SCREEN_WIDTH;
        // Of the trials with the fewest misread, the middle one.
        long fewest = -1;
        double sum_first = 0, sum_last = 0;
        int ties = 0;
        for (int a = -5; a <= 5; ++a)
            for (int b = -5; b <= 5; ++b) {
                const double f = first + a * 0.1, l = last + b * 0.1;
                const Axis trial{f, (l - f) / length};
                const bool whole =
                    whole_scale(vertical ? x.scale : trial.scale) && whole_scale(vertical ? trial.scale : y.scale);
                const long n = vertical ? misread(shot, x, trial, whole, expected, 8, 1)
                                        : misread(shot, trial, y, whole, expected, 1, 8);
                if (fewest < 0 || n < fewest) {
                    fewest = n;
                    sum_first = sum_last = 0;
                    ties = 0;
                }
                if (n == fewest) {
                    sum_first += f;
                    sum_last += l;
                    ++ties;
                }
            }
        const Axis best{sum_first / ties, (sum_last - sum_first) / ties / length};
        axis = best;
    }
}

}  // namespace

FoundScreen find_screen(const Image& shot, const std::vector<uint32_t>& reference, uint32_t color) {
    const std::function<bool(uint32_t)> lit_ref = [&](uint32_t p) {
        return color ? rgb(p) == rgb(color) : rgb(p) != 0;
    };
    // Mixed edge pixels are left to the measuring; a rough extent only needs the clearly lit ones.
    const std::function<bool(uint32_t)> lit_shot = [&](uint32_t p) {
        if (!color) return channel(p, 16) >= 0x40 || channel(p, 8) >= 0x40 || channel(p, 0) >= 0x40;
        for (int shift : {16, 8, 0})
            if (std::abs(channel(p, shift) - channel(color, shift)) > 0x18) return false;
        return true;
    };
    const Plane ref_x{reference, SCREEN_WIDTH, SCREEN_HEIGHT, false},
        ref_y{reference, SCREEN_WIDTH, SCREEN_HEIGHT, true};
    const Plane shot_x{shot.pixels, shot.width, shot.height, false}, shot_y{shot.pixels, shot.width, shot.height, true};
    Extent ex, ey;
    if (!find_extent(shot_x, ref_x, lit_ref, lit_shot, ex) || !find_extent(shot_y, ref_y, lit_ref, lit_shot, ey))
        return FoundScreen{};
    // From the rough extents on, each round measures with the axes the last one found.
    Axis x = ex.rough(), y = ey.rough();
    for (int round = 0; round < 3; ++round) {
        Axis nx, ny;
        if (!measure_axis(shot_x, ref_x, ex, x, y, lit_ref, nx) || !measure_axis(shot_y, ref_y, ey, y, x, lit_ref, ny))
            return FoundScreen{};
        x = nx;
        y = ny;
    }
    // A sharp picture measures exactly; only a smoothed one needs the search.
    const bool sharp = whole_scale(x.scale) && whole_scale(y.scale) && misread(shot, x, y, true, reference, 1, 4) == 0;
    if (!color && !sharp) refine(shot, x, y, reference);
    return read_picture(shot, x, y);
}

FoundScreen find_screen(const Image& shot) {
    if (shot.width != SCREEN_WIDTH || shot.height != SCREEN_HEIGHT) return FoundScreen{};
    return read_picture(shot, Axis{0, 1}, Axis{0, 1});
}

long count_misread_pixels(const Image& shot, const FoundScreen& found, const std::vector<uint32_t>& expected) {
    if (!found.located) return static_cast<long>(expected.size());
    return misread(shot, Axis{found.left, found.scale_x}, Axis{found.top, found.scale_y}, found.whole, expected, 1, 1);
}

/*
 * Fits the picture into an output of any size and redraws either a given rectangle of it or just
 * the parts that show changed cells. picture_layout comes first for an output size: it picks the
 * picture's rectangle and has scale_axis work out, per column and row, which pixels to read and
 * how to mix them. scale_area then draws from those tables, while output_span searches them the
 * other way round, from picture pixels to the output pixels that read them. No state is kept here
 * between calls.
 */
#include "platform/sdl/picture_scale.h"

#include <algorithm>
#include <cmath>

#include "platform/platform.h"

// A non-zero weight means source + 1 is still inside the picture, since the last texel's neighbour
// is clamped to itself; scale_area relies on this. Size 800 to output 1200 with factor 2 gives
// 1600 texels: output 0 lands at 0.17 and shows pixel 0, output 1 lands at 1.5 and mixes pixels 0
// and 1 by 128, output 2 lands at 2.83 and shows pixel 1.
ScaleAxis scale_axis(int size, int output, int factor) {
    ScaleAxis axis;
    axis.source.resize(output);
    axis.weight.resize(output);
    for (int j = 0; j < output; ++j) {
        if (factor == 0) {
            axis.source[j] = std::min(size - 1, static_cast<int>((j + 0.5) * size / output));
            axis.weight[j] = 0;
            continue;
        }
        // Texel centres of the blown-up picture, as a linear scale samples them.
        const int texels = size * factor;
        const double c = std::max(0.0, (j + 0.5) * texels / output - 0.5);
        const int t0 = std::min(texels - 1, static_cast<int>(std::floor(c)));
        const int t1 = std::min(texels - 1, t0 + 1);
        const int w = static_cast<int>(std::lround((c - t0) * 256));
        const int s0 = t0 / factor, s1 = t1 / factor;
        if (s0 == s1 || w == 0) {
            axis.source[j] = s0;
            axis.weight[j] = 0;
        } else if (w == 256) {
            // A fraction just short of 1 can round up to 256, which is wholly the next pixel, so a
            // stored weight is 0 or from 1 to 255.
            axis.source[j] = s1;
            axis.weight[j] = 0;
        } else {
            axis.source[j] = s0;
            axis.weight[j] = static_cast<uint16_t>(w);
        }
    }
    return axis;
}

// For 1366x768 the scale is 1.28: the picture becomes 1024x768 at (171, 0) with factor 2. With
// integer_scale it stays 800x600 at (283, 84).
PictureLayout picture_layout(int output_width, int output_height, bool integer_scale) {
    PictureLayout layout;
    layout.output_width = std::max(1, output_width);
    layout.output_height = std::max(1, output_height);
    const double scale = std::min(static_cast<double>(layout.output_width) / SCREEN_WIDTH,
                                  static_cast<double>(layout.output_height) / SCREEN_HEIGHT);
    const bool whole = std::fabs(scale - std::round(scale)) < 1e-9;
    // The small allowance keeps a scale that rounding left just under a whole number from losing a
    // multiple. 0 sends the layout down the fractional path below.
    const int multiple = integer_scale ? static_cast<int>(std::floor(scale + 1e-9)) : 0;
    int factor = 0;
    if (multiple >= 1) {
        layout.width = SCREEN_WIDTH * multiple;
        layout.height = SCREEN_HEIGHT * multiple;
    } else {
        layout.width = std::max(1, static_cast<int>(std::lround(SCREEN_WIDTH * scale)));
        layout.height = std::max(1, static_cast<int>(std::lround(SCREEN_HEIGHT * scale)));
        // Smaller than the picture itself: plain nearest, no blow-up.
        if (!whole && scale > 1) factor = static_cast<int>(std::ceil(scale));
    }
    layout.x = (layout.output_width - layout.width) / 2;
    layout.y = (layout.output_height - layout.height) / 2;
    layout.columns = scale_axis(SCREEN_WIDTH, layout.width, factor);
    layout.rows = scale_axis(SCREEN_HEIGHT, layout.height, factor);
    return layout;
}

// Finds the first output pixel whose last read reaches `from`, then the first whose source reaches
// `to`. At 1.5 times, picture pixel 1 gives [1, 3): output 1 belongs because it mixes pixel 1 in.
Span output_span(const ScaleAxis& axis, int from, int to) {
    // Both ends of what output pixels read grow with the pixel, so the readers of a range are one run.
    const auto n = static_cast<int>(axis.source.size());
    int first = 0, end = n;
    int lo = 0, hi = n;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (axis.source[mid] + (axis.weight[mid] ? 1 : 0) >= from)
            hi = mid;
        else
            lo = mid + 1;
    }
    first = lo;
    // Starting at `first` keeps the end from falling before it. The span is empty when a shrunken
    // picture skips the pixels asked for.
    lo = first, hi = n;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (axis.source[mid] >= to)
            hi = mid;
        else
            lo = mid + 1;
    }
    end = lo;
    return Span{first, end};
}

namespace {

// Red and blue share one multiplication: each product plus its rounding half stays within 16 bits,
// so blue cannot spill into red. Blue 0 and 255 at w 128 give 128. The result is always opaque.
inline uint32_t mix(uint32_t a, uint32_t b, uint32_t w) {
    const uint32_t v = 256 - w;
    const uint32_t rb = (((a & 0xFF00FF) * v + (b & 0xFF00FF) * w + 0x800080) >> 8) & 0xFF00FF;
    const uint32_t g = (((a & 0x00FF00) * v + (b & 0x00FF00) * w + 0x008000) >> 8) & 0x00FF00;
    return 0xFF000000 | rb | g;
}

inline uint32_t shifted(uint32_t argb, ChannelShifts s) {
    return ((argb >> 16) & 0xFF) << s.red | ((argb >> 8) & 0xFF) << s.green | (argb & 0xFF) << s.blue;
}

}  // namespace

// Nothing is clipped: the rectangle must lie within layout.width and layout.height.
void scale_area(const uint32_t* picture, const PictureLayout& layout, int x0, int y0, int x1, int y1, uint32_t* out,
                int pitch, ChannelShifts shifts) {
    const bool native = shifts.red == 16 && shifts.green == 8 && shifts.blue == 0;
    const int* col_source = layout.columns.source.data();
    const uint16_t* col_weight = layout.columns.weight.data();
    for (int y = y0; y < y1; ++y) {
        const int sy = layout.rows.source[y];
        const uint32_t wy = layout.rows.weight[y];
        const uint32_t* top = picture + sy * SCREEN_WIDTH;
        // With no vertical mix this stays on the same row, so the picture's last row never points
        // past its end.
        const uint32_t* below = wy ? top + SCREEN_WIDTH : top;
        uint32_t* line = out + (layout.y + y) * pitch + layout.x;
        for (int x = x0; x < x1; ++x) {
            const int sx = col_source[x];
            const uint32_t wx = col_weight[x];
            uint32_t p = top[sx];
            if (wx) p = mix(p, top[sx + 1], wx);
            if (wy) p = mix(p, wx ? mix(below[sx], below[sx + 1], wx) : below[sx], wy);
            // Channels move only after mixing, because mix expects the 0xAARRGGBB order.
            line[x] = native ? p : shifted(p, shifts);
        }
    }
}

// Flags set at columns 3 to 5 of row 2 give the rectangle x 24, y 16, width 24, height 8.
void changed_runs(const uint8_t* cells, std::vector<PixelRect>& runs) {
    for (int row = 0; row < TEXT_ROWS; ++row) {
        const uint8_t* line = cells + row * TEXT_COLUMNS;
        for (int c = 0; c < TEXT_COLUMNS;) {
            if (!line[c]) {
                ++c;
                continue;
            }
            const int first = c;
            while (c < TEXT_COLUMNS && line[c]) ++c;
            runs.push_back(PixelRect{first * 8, row * 8, (c - first) * 8, 8});
        }
    }
}

void scale_changed_cells(const uint32_t* picture, const uint8_t* cells, const PictureLayout& layout, uint32_t* out,
                         int pitch, ChannelShifts shifts, std::vector<PixelRect>& rects) {
    // Rectangles already in the list belong to the caller and are left as they are.
    const std::size_t first = rects.size();
    changed_runs(cells, rects);
    for (std::size_t i = first; i < rects.size(); ++i) {
        PixelRect& r = rects[i];
        const Span xs = output_span(layout.columns, r.x, r.x + r.width);
        const Span ys = output_span(layout.rows, r.y, r.y + r.height);
        scale_area(picture, layout, xs.first, ys.first, xs.end, ys.end, out, pitch, shifts);
        // The picture rectangle is replaced in place by the output one. Rectangles of neighbouring
        // rows may overlap where an output row mixes both; drawing it twice gives the same pixels.
        r = PixelRect{layout.x + xs.first, layout.y + ys.first, xs.end - xs.first, ys.end - ys.first};
    }
}

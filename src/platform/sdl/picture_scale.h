#pragma once
// The 800x600 picture scaled to fill an output of any size with its 4:3 aspect kept: whole-number
// nearest where it fits, otherwise blown up by the next whole factor and brought down smoothly, so
// pixels stay sharp and every cell the same size. Each output pixel comes from weights worked out
// once per size, so any rectangle of the output can be redone on its own.
#include <cstdint>
#include <vector>

// One axis: output pixel j shows picture pixel source[j], mixed with the next one by weight[j]/256.
struct ScaleAxis {
    std::vector<int> source;
    std::vector<uint16_t> weight;
};

struct PictureLayout {
    int output_width = 0, output_height = 0;
    int x = 0, y = 0, width = 0, height = 0;  // the picture's rectangle in the output; black bars around
    ScaleAxis columns, rows;
};

// `integer_scale`: whole multiples only (when at least one fits), with wider bars.
PictureLayout picture_layout(int output_width, int output_height, bool integer_scale);

// `size` picture pixels onto `output` pixels: nearest when `factor` is 0, else the picture blown up
// `factor` times with nearest and brought down linearly.
ScaleAxis scale_axis(int size, int output, int factor);

// The output pixels [first, end) of an axis whose value reads picture pixels [from, to).
struct Span {
    int first, end;
};
Span output_span(const ScaleAxis& axis, int from, int to);

struct PixelRect {
    int x, y, width, height;
};

// The changed cells (TEXT_ROWS x TEXT_COLUMNS flags, as screen_dirty_cells gives them) as picture
// rectangles, one per run of changed cells along a row, appended to `runs`.
void changed_runs(const uint8_t* cells, std::vector<PixelRect>& runs);

// How a 32-bit output pixel holds its channels.
struct ChannelShifts {
    int red = 16, green = 8, blue = 0;
};

// Redraws output pixels [x0, x1) x [y0, y1), relative to the picture's rectangle, from `picture`
// (800x600, 0xAARRGGBB). `out` is the output's top-left pixel, `pitch` its row length in pixels.
void scale_area(const uint32_t* picture, const PictureLayout& layout, int x0, int y0, int x1, int y1, uint32_t* out,
                int pitch, ChannelShifts shifts);

// Redoes the output pixels that show the changed cells; `rects` gets the output rectangles redone.
void scale_changed_cells(const uint32_t* picture, const uint8_t* cells, const PictureLayout& layout, uint32_t* out,
                         int pitch, ChannelShifts shifts, std::vector<PixelRect>& rects);

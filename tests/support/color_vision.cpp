/*
 * Computes how a colour looks to a given viewer and how far apart two such results are. seen_as
 * undoes the sRGB encoding, applies the viewer's 3 by 3 matrix, clamps, and converts through XYZ
 * to CIELAB, where delta_e measures a straight distance. The order matters, since the matrices
 * expect linear values.
 */
#include "color_vision.h"

#include <algorithm>
#include <cmath>

namespace {

using Matrix = double[3][3];

// Normal sight goes through the same steps as the others, so all results can be compared directly.
constexpr Matrix IDENTITY = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
// Each row of these matrices sums to 1 within rounding, so greys and white keep their look for
// every viewer.
constexpr Matrix PROTAN = {
    {0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}};
constexpr Matrix DEUTAN = {
    {0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}};
constexpr Matrix TRITAN = {
    {1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}};

const Matrix& matrix_for(Deficiency d) {
    switch (d) {
        case Deficiency::protan:
            return PROTAN;
        case Deficiency::deutan:
            return DEUTAN;
        case Deficiency::tritan:
            return TRITAN;
        case Deficiency::none:
            break;
    }
    return IDENTITY;
}

double srgb_to_linear(uint32_t channel) {
    const double c = channel / 255.0;
    // The curve is a straight line near black: channel 10 (0.039) is divided by 12.92, channel 11
    // (0.043) takes the power.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double lab_f(double t) {
    constexpr double DELTA = 6.0 / 29.0;
    // The cube root is infinitely steep at 0, so small values use a line that meets it smoothly.
    // For black it gives 4/29, and 116 * 4/29 - 16 is a lightness of 0.
    return t > DELTA * DELTA * DELTA ? std::cbrt(t) : t / (3 * DELTA * DELTA) + 4.0 / 29.0;
}

}  // namespace

std::string_view deficiency_name(Deficiency d) {
    switch (d) {
        case Deficiency::protan:
            return "protan";
        case Deficiency::deutan:
            return "deutan";
        case Deficiency::tritan:
            return "tritan";
        case Deficiency::none:
            break;
    }
    return "normal";
}

Lab seen_as(uint32_t color, Deficiency d) {
    const double in[3] = {srgb_to_linear((color >> 16) & 0xFF), srgb_to_linear((color >> 8) & 0xFF),
                          srgb_to_linear(color & 0xFF)};
    const Matrix& m = matrix_for(d);
    double rgb[3];
    // The matrices can leave the displayable range: for protan, pure green gives a red of 1.05 and
    // pure blue one of -0.20.
    for (int i = 0; i < 3; ++i) rgb[i] = std::clamp(m[i][0] * in[0] + m[i][1] * in[1] + m[i][2] * in[2], 0.0, 1.0);
    // sRGB primaries to XYZ, relative to the D65 white.
    const double x = (0.4124564 * rgb[0] + 0.3575761 * rgb[1] + 0.1804375 * rgb[2]) / 0.95047;
    const double y = 0.2126729 * rgb[0] + 0.7151522 * rgb[1] + 0.0721750 * rgb[2];
    const double z = (0.0193339 * rgb[0] + 0.1191920 * rgb[1] + 0.9503041 * rgb[2]) / 1.08883;
    return Lab{116 * lab_f(y) - 16, 500 * (lab_f(x) - lab_f(y)), 200 * (lab_f(y) - lab_f(z))};
}

double delta_e(const Lab& p, const Lab& q) { return std::hypot(p.l - q.l, p.a - q.a, p.b - q.b); }

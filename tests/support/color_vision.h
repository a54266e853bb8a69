#pragma once
// What viewers with a colour-vision deficiency see of the game's colours, and how far apart two
// colours look: the simulation of Machado, Oliveira and Fernandes (2009) at full severity, applied
// in linear RGB, then CIELAB under D65 and the CIE76 distance. That combination gives the figures
// the classic board was first measured with (green trail against yellow bonus: 19.6 for deutan,
// 8.3 for protan); CIEDE2000 would give 8.7 and 4.1, and the matrices applied to gamma-encoded
// values 34.8 and 17.3.
#include <cstdint>
#include <string_view>

enum class Deficiency { none, deutan, protan, tritan };

std::string_view deficiency_name(Deficiency d);

struct Lab {
    double l, a, b;
};

// An 0xAARRGGBB colour as this viewer sees it (alpha ignored).
Lab seen_as(uint32_t color, Deficiency d);
// CIE76: the plain distance in CIELAB.
double delta_e(const Lab& p, const Lab& q);

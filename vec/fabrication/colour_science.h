#pragma once
// Colour conversions the presets describe their inks with: 8-bit sRGB to CIE Lab, the
// naive CMYK split, and the CIEDE2000 difference.

#include <array>

#include "vec/fabrication/shape_model.h"

namespace qv::fabrication {

struct Lab {
    double l = 0, a = 0, b = 0;
};

// D65 white point, with the rounded CIE constants 0.008856 and 7.787.
Lab srgb_to_lab(RGB color);

// c, m, y, k, each rounded to 4 decimals; near-black is exactly 0, 0, 0, 1.
std::array<double, 4> rgb_to_cmyk(RGB color);

// CIEDE2000 with kL = kC = kH = 1; never negative.
double ciede2000(const Lab& first, const Lab& second);

// Half away from zero at `decimals` places.
double round_decimals(double value, int decimals);

}  // namespace qv::fabrication

#pragma once
// How well two images' edges line up: the Sobel edge map of each (a pixel is an
// edge when its gradient magnitude reaches 18% of the image's strongest, and at
// least 25; an image whose strongest is below 15 has none), then the share of both
// maps' edge pixels that have an edge of the other within one pixel. Each image's
// luma is made once and its gradient kept; the maps are made and compared three rows
// at a time.

#include <cstdint>
#include <functional>

namespace qv::EdgeAgreement {

// Writes the width luma values of row y; a row may be asked for more than once.
using LumaRows = std::function<void(std::int64_t y, float* out)>;

// In [0, 1]; 1 when neither image has edges, 0 when only one has. Sides of at least 1.
double measure(const LumaRows& lumaA, const LumaRows& lumaB, std::int64_t width, std::int64_t height);

}  // namespace qv::EdgeAgreement

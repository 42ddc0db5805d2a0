#pragma once
// Mean structural similarity of two images handed over row by row, with the 11-tap
// Gaussian window (sigma 1.5) and repeated edges. Each arriving row is blurred
// across at once and kept in a ring of eleven, so memory grows with the width only
// and no full-size float image is ever made.

#include <cstdint>
#include <functional>

namespace qv::StructuralSimilarity {

// Writes the width * channels values of row y, values from 0 to 255. Each row is
// asked for exactly once, from the top down.
using RowSource = std::function<void(std::int64_t y, float* out)>;

// Mean over every value of both images' channels, clamped to [0, 1]; sides of at least 1.
double mean(const RowSource& rowA, const RowSource& rowB, std::int64_t width, std::int64_t height,
            std::int64_t channels);

}  // namespace qv::StructuralSimilarity

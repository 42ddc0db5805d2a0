#pragma once
// The two roundings the pipeline's records use.

#include <cmath>
#include <cstdint>

namespace qv {

// x rounded to `decimals` places, halves away from zero (scores, ratios, timings).
inline double roundToPlaces(double x, int decimals) {
    const double factor = std::pow(10.0, decimals);
    return std::round(x * factor) / factor;
}

// Nearest integer, ties to even (pixel sizes and pads).
inline std::int64_t roundHalfEven(double x) {
    return std::int64_t(std::nearbyint(x));
}

}  // namespace qv

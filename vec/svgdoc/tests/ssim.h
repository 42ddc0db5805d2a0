#pragma once
// Structural similarity of two RGBA images for the renderer's comparison tests: both are
// composited over white, reduced to luma, and compared with an 11x11 Gaussian window
// (sigma 1.5, K1 0.01, K2 0.03), the usual definition.

#include <cstdint>
#include <vector>

namespace qv::svgdoc::testing {

double ssimOverWhite(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int width, int height);

}  // namespace qv::svgdoc::testing

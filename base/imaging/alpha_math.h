#pragma once

#include <algorithm>
#include <cstdint>

namespace qv::imaging_detail {

// Exact floor(v / 255) for every v below 2^16.
inline std::uint32_t divideBy255(std::uint32_t v) {
    return (v * 32897u) >> 23;
}

inline std::uint8_t premultiplyChannel(std::uint8_t c, std::uint8_t a) {
    return static_cast<std::uint8_t>(divideBy255(std::uint32_t{c} * a + 127u));
}

// a must be neither 0 nor 255.
inline std::uint8_t unpremultiplyChannel(std::uint8_t c, std::uint8_t a) {
    return static_cast<std::uint8_t>(std::min<std::uint32_t>(255u, (std::uint32_t{c} * 255u + a / 2u) / a));
}

// Brings straight pixels to what a premultiplied 8-bit surface would hand back:
// colour under alpha 0 is dropped and partial alpha loses the same precision.
void settleThroughPremultiplied(std::uint8_t* pixels, std::int64_t pixelCount);

}  // namespace qv::imaging_detail

#pragma once

#include <cstdint>
#include <vector>

namespace qv {

// The one pixel record of the system: row-major, top row first, no row padding,
// four bytes R, G, B, A per pixel, sRGB-encoded, straight (not premultiplied) alpha.
// The memberwise form checks nothing; producers guarantee
// pixels.size() == width * height * 4 with both sizes at least 1.
struct RGBAImage {
    std::vector<std::uint8_t> pixels;
    std::int64_t width = 0;
    std::int64_t height = 0;

    bool operator==(const RGBAImage&) const = default;
};

}  // namespace qv

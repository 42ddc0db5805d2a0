#pragma once

#include <cstdint>
#include <vector>

namespace qv {

// Rendered pixels: width × height × 4 bytes, rows top to bottom, straight-alpha RGBA.
struct RenderedRGBA {
    std::vector<uint8_t> pixels;
    int64_t width = 0;
    int64_t height = 0;

    friend bool operator==(const RenderedRGBA&, const RenderedRGBA&) = default;
};

}  // namespace qv

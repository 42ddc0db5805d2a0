#pragma once

#include <cstdint>
#include <vector>

#include "clustering/color.h"
#include "clustering/image/format.h"

namespace qv::tracer {

using clustering::BinaryImage;
using clustering::Color;

// A region's pixels: `image` covers the region's bounding rectangle, whose top-left
// pixel sits at (x, y) in the traced image.
struct RegionMask {
    BinaryImage image;
    int32_t x = 0;
    int32_t y = 0;

    uint64_t area() const;
    static RegionMask union_of(const RegionMask& a, const RegionMask& b);
    // An empty list gives a 0 x 0 mask at the origin.
    static RegionMask union_all(const std::vector<RegionMask>& masks);
};

struct Layer {
    RegionMask mask;
    Color color;
};

// Frontend output. `layers` are in drawing order: the first lies lowest.
struct Segmentation {
    std::vector<Layer> layers;
    uint32_t width = 0;
    uint32_t height = 0;
};

}  // namespace qv::tracer

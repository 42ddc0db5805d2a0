#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "clustering/image/format.h"

namespace qv::clustering {

// A coarse-to-fine byte code of a 128 x 128 image: the levels 1x1, 2x2, ..., 128x128
// of its halving pyramid, each in centre-spiral order, three bytes (r, g, b) a pixel.
// Any prefix that ends on a level boundary is a smaller version of the image.
struct ImageEmbedding {
    static constexpr size_t kSide = 128;

    std::vector<uint8_t> values;

    static ImageEmbedding encode(ColorImage image);
    ColorImage decode() const;
    // The 2x2 level (bytes 3..14) and the 4x4 level (bytes 15..62).
    std::span<const uint8_t> values_1st() const;
    std::span<const uint8_t> values_2nd() const;
};

}  // namespace qv::clustering

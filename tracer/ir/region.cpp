/*
 * Measures and combines region masks. area counts the set bits in the mask's packed 32-bit words.
 * union_all, which union_of calls with two masks, builds one mask spanning the bounding rectangle
 * of all inputs and copies each input's set pixels into it at that input's own offset.
 */
#include "tracer/ir/region.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace qv::tracer {

// Sums the popcount of each packed word in image.pixels.
uint64_t RegionMask::area() const {
    uint64_t count = 0;
    for (uint32_t word : image.pixels) count += static_cast<uint64_t>(std::popcount(word));
    return count;
}

RegionMask RegionMask::union_of(const RegionMask& a, const RegionMask& b) {
    return union_all({a, b});
}

RegionMask RegionMask::union_all(const std::vector<RegionMask>& masks) {
    if (masks.empty())
        return RegionMask{BinaryImage::new_w_h(0, 0), 0, 0};
    // Bounds start at the opposite extremes so the first mask sets them. Every mask's position and
    // size count, even for a mask with no set pixels.
    int32_t left = std::numeric_limits<int32_t>::max(), top = left;
    int32_t right = std::numeric_limits<int32_t>::min(), bottom = right;
    for (const RegionMask& m : masks) {
        left = std::min(left, m.x);
        top = std::min(top, m.y);
        right = std::max(right, m.x + static_cast<int32_t>(m.image.width));
        bottom = std::max(bottom, m.y + static_cast<int32_t>(m.image.height));
    }
    RegionMask out{BinaryImage::new_w_h(static_cast<size_t>(right - left), static_cast<size_t>(bottom - top)),
                   left, top};
    for (const RegionMask& m : masks) {
        // These offsets are never negative because left and top are the minima over all masks.
        const size_t dx = static_cast<size_t>(m.x - left), dy = static_cast<size_t>(m.y - top);
        for (size_t j = 0; j < m.image.height; ++j)
            for (size_t i = 0; i < m.image.width; ++i)
                if (m.image.get_pixel(i, j))
                    out.image.set_pixel(i + dx, j + dy, true);
    }
    return out;
}

}  // namespace qv::tracer

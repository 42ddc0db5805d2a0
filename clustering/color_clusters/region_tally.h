#pragma once

#include <array>
#include <cstdint>

#include "clustering/color.h"
#include "clustering/failure.h"

namespace qv::clustering::color_clusters {

// The mean colour of `count` pixels whose channels add up to `sum`.
inline Color mean_color(const std::array<uint64_t, 4>& sum, uint32_t count) {
    if (count == 0)
        fail("attempt to divide by zero");
    return Color(uint8_t(sum[0] / count), uint8_t(sum[1] / count), uint8_t(sum[2] / count),
                 uint8_t(sum[3] / count));
}

// The builder's working record of one region: its colour sums, its size and the two
// ends of its pixel list. A noisy picture opens a region at almost every pixel, so the
// record is packed into 32 bytes, two to a cache line.
//
// A channel sum needs up to 36 bits (255 for each of at most 2^28 pixels): its low
// 32 bits sit in `low` and the bits above in `high`.
struct RegionTally {
    std::array<uint32_t, 4> low{};
    std::array<uint8_t, 4> high{};
    uint32_t num_pixels = 0;
    uint32_t first_pixel = 0;  // valid while num_pixels != 0
    uint32_t last_pixel = 0;

    // Inline: called once for every pixel of the image.
    void add(const Color& color) {
        add_channel(0, color.r, 0);
        add_channel(1, color.g, 0);
        add_channel(2, color.b, 0);
        add_channel(3, color.a, 0);
        ++num_pixels;
    }
    // Counts the pixels and sums of `other` in as well (its list is joined by the caller).
    void add(const RegionTally& other) {
        for (size_t c = 0; c < 4; ++c) add_channel(c, other.low[c], other.high[c]);
        num_pixels += other.num_pixels;
    }
    std::array<uint64_t, 4> sum() const {
        std::array<uint64_t, 4> total{};
        for (size_t c = 0; c < 4; ++c) total[c] = uint64_t(high[c]) << 32 | low[c];
        return total;
    }
    Color mean() const { return mean_color(sum(), num_pixels); }

  private:
    void add_channel(size_t c, uint32_t add_low, uint8_t add_high) {
        const uint32_t before = low[c];
        low[c] = before + add_low;
        high[c] = uint8_t(high[c] + add_high + (low[c] < before));
    }
};

static_assert(sizeof(RegionTally) == 32);

}  // namespace qv::clustering::color_clusters

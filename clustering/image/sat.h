#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "clustering/image/format.h"

namespace qv::clustering {

// Summed-area table of grey values (r+g+b)/3 with wrap-around 32-bit sums, so any
// rectangle whose true sum is below 2^32 comes out exact.
struct SummedAreaTable {
    std::vector<uint32_t> sums;
    size_t width = 0;
    size_t height = 0;

    static SummedAreaTable from_color_image(const ColorImage& image);

    // Both corners inclusive.
    uint32_t get_region_sum_top_left_bot_right(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    uint32_t get_region_sum_x_y_w_h(int32_t x, int32_t y, int32_t w, int32_t h) const;
    double get_region_mean_top_left_bot_right(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    double get_region_mean_x_y_w_h(int32_t x, int32_t y, int32_t w, int32_t h) const;
};

}  // namespace qv::clustering

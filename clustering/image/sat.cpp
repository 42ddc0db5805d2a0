/*
 * Builds a summed-area table of truncated grey values in one row-major pass. It then answers
 * rectangle sums by inclusion-exclusion of four corner entries. Entries outside the table count as
 * zero, and means divide the sum by the inclusive area.
 */
#include "clustering/image/sat.h"

#include <limits>

#include "clustering/failure.h"

namespace qv::clustering {

SummedAreaTable SummedAreaTable::from_color_image(const ColorImage& image) {
    SummedAreaTable table;
    table.width = image.width;
    table.height = image.height;
    // Caps the entry count at a quarter of size_t, so the four-byte entries fit in memory size.
    if (image.width != 0 && image.height > std::numeric_limits<size_t>::max() / 4 / image.width) {
        fail("capacity overflow: summed-area table size");
    }
    table.sums.assign(image.width * image.height, 0u);
    const size_t w = image.width;
    const auto grey = [&](size_t x, size_t y) {
        const Color c = image.get_pixel(x, y);
        // Truncated mean: channels 10, 20, 31 give 61 / 3 = 20.
        return uint32_t((unsigned(c.r) + c.g + c.b) / 3);
    };
    auto& s = table.sums;
    for (size_t y = 0; y < image.height; ++y) {
        for (size_t x = 0; x < w; ++x) {
            // Each entry adds the entry above and the entry to its left, then removes the doubly
            // counted diagonal. This needs those neighbours filled first, hence the row-major
            // order. The unsigned arithmetic wraps, and the wrapped terms cancel.
            uint32_t value = grey(x, y);
            if (y > 0)
                value += s[(y - 1) * w + x];
            if (x > 0)
                value += s[y * w + x - 1];
            if (x > 0 && y > 0)
                value -= s[(y - 1) * w + x - 1];
            s[y * w + x] = value;
        }
    }
    return table;
}

uint32_t SummedAreaTable::get_region_sum_top_left_bot_right(int32_t x1, int32_t y1, int32_t x2,
                                                            int32_t y2) const {
    if (x2 < x1 || y2 < y1)
        fail("Top left and bottom right points are invalid.");
    // A corner outside the table reads 0, so a rectangle touching row or column 0 needs no special
    // case.
    const auto at = [this](int64_t x, int64_t y) -> uint32_t {
        if (x < 0 || y < 0 || uint64_t(x) >= width || uint64_t(y) >= height)
            return 0;
        return sums[size_t(y) * width + size_t(x)];
    };
    const uint32_t a = at(int64_t(x1) - 1, int64_t(y1) - 1);
    const uint32_t b = at(x2, int64_t(y1) - 1);
    const uint32_t c = at(int64_t(x1) - 1, y2);
    const uint32_t d = at(x2, y2);
    // Inclusion-exclusion. In a 2x2 image of grey 10, the cell (1, 1) gives a = 10, b = c = 20, d
    // = 40, so 10 - 40 + 40 = 10.
    return a - (b + c) + d;
}

uint32_t SummedAreaTable::get_region_sum_x_y_w_h(int32_t x, int32_t y, int32_t w, int32_t h) const {
    // Converts the width and height into inclusive corners: x = 2, w = 3 spans columns 2 to 4.
    return get_region_sum_top_left_bot_right(x, y, x + w - 1, y + h - 1);
}

double SummedAreaTable::get_region_mean_top_left_bot_right(int32_t x1, int32_t y1, int32_t x2,
                                                           int32_t y2) const {
    const double sum = get_region_sum_top_left_bot_right(x1, y1, x2, y2);
    // The divisor is the inclusive area, computed in 64 bits so the extents cannot overflow.
    return sum / (double(int64_t(x2) - x1 + 1) * double(int64_t(y2) - y1 + 1));
}

double SummedAreaTable::get_region_mean_x_y_w_h(int32_t x, int32_t y, int32_t w, int32_t h) const {
    return double(get_region_sum_x_y_w_h(x, y, w, h)) / (double(w) * double(h));
}

}  // namespace qv::clustering

/*
 * Implements pixelwise set operations on BinaryImage's packed 32-bit words, stroke dilation, and a
 * cluster-based score for how significant a difference image is. combine requires equal widths and
 * heights and starts from a copy of the first operand, so the dimensions carry over. significance
 * measures every cluster with Shape's boundary list and the skeleton's width statistic.
 */
#include <cmath>

#include "clustering/clusters.h"
#include "clustering/failure.h"
#include "clustering/image/format.h"
#include "clustering/shape/geometry.h"
#include "clustering/statistic.h"

namespace qv::clustering {

namespace {

void assert_equal_sizes(const BinaryImage& a, const BinaryImage& b) {
    assert_equal(a.width, b.width);
    assert_equal(a.height, b.height);
}

template <typename Op>
BinaryImage combine(const BinaryImage& a, const BinaryImage& b, Op op) {
    assert_equal_sizes(a, b);
    BinaryImage out = a;
    for (size_t k = 0; k < out.pixels.size(); ++k) out.pixels[k] = op(a.pixels[k], b.pixels[k]);
    return out;
}

}  // namespace

// Inverting whole words also sets the unused bits past bit_count in the last word. The mask keeps
// only its low tail bits, so for example 70 pixels gives tail 6. When bit_count is a multiple of
// 32 nothing is masked.
BinaryImage BinaryImage::negative() const {
    BinaryImage out = *this;
    for (uint32_t& word : out.pixels) word = ~word;
    const size_t tail = bit_count() % 32;
    if (tail != 0)
        out.pixels.back() &= (1u << tail) - 1u;
    return out;
}

BinaryImage BinaryImage::diff(const BinaryImage& a, const BinaryImage& b) {
    return combine(a, b, [](uint32_t x, uint32_t y) { return x ^ y; });
}

BinaryImage BinaryImage::union_(const BinaryImage& a, const BinaryImage& b) {
    return combine(a, b, [](uint32_t x, uint32_t y) { return x | y; });
}

BinaryImage BinaryImage::intersect(const BinaryImage& a, const BinaryImage& b) {
    return combine(a, b, [](uint32_t x, uint32_t y) { return x & y; });
}

uint64_t BinaryImage::diff_and_count(const BinaryImage& a, const BinaryImage& b) {
    return diff(a, b).area();
}

// The output grows by s in each dimension, and every pixel is shifted by r = s/2. For s of 0 or 1,
// r is 0 and the result has no pixels set.
BinaryImage BinaryImage::stroke(uint32_t s) const {
    const int32_t r = int32_t(s / 2);
    BinaryImage out = new_w_h(width + s, height + s);
    if (r == 0)
        return out;
    std::vector<PointI32> disc;
    // Offsets run over the half-open range [-r, r) and keep those whose floored distance is below
    // r. With r = 2, (-2, 0) is dropped and (1, 1) is kept. Written indices stay within 0 .. x +
    // 2r - 1, which is inside the enlarged image.
    for (int32_t dy = -r; dy < r; ++dy) {
        for (int32_t dx = -r; dx < r; ++dx) {
            if (int32_t(std::sqrt(double(dx * dx + dy * dy))) < r)
                disc.push_back({dx, dy});
        }
    }
    for (size_t y = 0; y < height; ++y) {
        for (size_t x = 0; x < width; ++x) {
            if (!get_pixel(x, y))
                continue;
            for (const PointI32& d : disc) {
                out.set_pixel(size_t(int64_t(x) + r + d.x), size_t(int64_t(y) + r + d.y), true);
            }
        }
    }
    return out;
}

// For each cluster, the floored mean skeleton width is multiplied by the cluster's area and its
// skeleton sample count, scaled by 65536 and divided by its boundary length. Clusters are summed
// until the total reaches width*a*b, and the sum is then divided by width*a.
uint64_t BinaryImage::significance(uint64_t a, uint32_t b) const {
    const uint64_t norm = uint64_t(width) * a;
    const uint64_t limit = norm * b;
    uint64_t sum = 0;
    for (const auto& cluster : to_clusters(false).clusters) {
        if (sum >= limit)
            break;
        const BinaryImage mask = cluster.to_binary_image();
        const uint64_t perimeter = Shape::image_boundary_list(mask).size();
        const SampleStat widths = mask.to_skeleton().second;
        const uint64_t mean = uint64_t(std::floor(widths.mean));
        sum += mean * cluster.points.size() * widths.count * 65536 / perimeter;
    }
    // When the image width or a is zero, this fails with a message instead of dividing.
    if (norm == 0)
        fail("attempt to divide by zero");
    return sum / norm;
}

// Scores the XOR of the two images, normalised by a's width times a's area. The largest uint32
// value is passed as the cap factor.
uint64_t BinaryImage::clustered_diff(const BinaryImage& a, const BinaryImage& b) {
    return diff(a, b).significance(a.area(), 4294967295u);
}

}  // namespace qv::clustering

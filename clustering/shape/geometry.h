#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "clustering/bound.h"
#include "clustering/image/format.h"
#include "clustering/point.h"
#include "clustering/statistic.h"

namespace qv::clustering {

struct BoundaryWithPosition {
    BinaryImage boundary;
    std::optional<PointI32> first_position;
    uint32_t count = 0;
};

// A set pixel is interior when it is not on the image border and its four edge
// neighbours are set; every other set pixel is a boundary pixel.
struct Shape {
    BinaryImage image;

    static std::vector<PointI32> image_boundary_list(const BinaryImage& image);
    // Row-major when `transpose` is false, column-major when true; points are (column, row).
    static std::vector<PointI32> image_boundary_list_transpose(const BinaryImage& image, bool transpose);
    static BoundaryWithPosition image_boundary_and_position_length(const BinaryImage& image);
    static BinaryImage image_boundary(const BinaryImage& image);
    // The pixels removed in up to n peeling rounds (not the eroded remainder).
    static BinaryImage erode_interior(const BinaryImage& image, size_t n);

    // The skeleton of the shape's image and its stroke-width statistic.
    std::pair<BinaryImage, SampleStat> to_skeleton() const;

    // Reference figures.
    static BinaryImage rounded_rect(const BoundingRect& rect, int32_t radius);
    static BinaryImage circle(int32_t width, int32_t height);
    static BinaryImage ellipse(int32_t width, int32_t height);

    // Recognisers: the ideal figure drawn in the shape's box differs from it only by
    // thin slivers.
    bool is_circle() const;
    bool is_ellipse() const;
    bool is_isosceles_triangle() const;
    bool is_quadrilateral() const;
};

// Whether the clusters of a difference image are thin: each cluster of a pixels and p
// boundary pixels costs 3a - 2p + 1, and the total must not exceed the limit.
bool diff_clusters_within_limit(const BinaryImage& difference, uint64_t limit);

}  // namespace qv::clustering
